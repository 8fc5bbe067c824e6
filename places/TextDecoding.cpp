#include "places/TextDecoding.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Written out here: the standard library's converters for UTF-8 and UTF-16
// (std::codecvt_utf8, codecvt_utf16, wstring_convert) are deprecated, the
// one that is not (codecvt<char32_t, char8_t>) stops at the first bad byte
// without replacing it and knows no UTF-16 bytes, and none knows Windows-1252.

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// What 0x80 to 0x9F stand for in Windows-1252.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

uint8_t Byte(std::string_view bytes, std::size_t i) { return static_cast<uint8_t>(bytes[i]); }

std::u32string FromWindows1252(std::string_view bytes)
{
    std::u32string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t b = Byte(bytes, i);
        text.push_back(b >= 0x80 && b <= 0x9F ? char32_t{kWindows1252High[b - 0x80u]} : char32_t{b});
    }
    return text;
}

// Decodes into `text`, one U+FFFD for each maximal part of a sequence that
// cannot be completed (as the Unicode standard recommends), and says whether
// every byte was well-formed.
bool FromUtf8(std::string_view bytes, std::u32string& text)
{
    text.reserve(text.size() + bytes.size());
    bool wellFormed = true;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t lead = Byte(bytes, i);
        if (lead < 0x80) {
            text.push_back(lead);
            ++i;
            continue;
        }
        // The bytes that follow the lead, and the range the first of them
        // must lie in: narrower where it would make an overlong form, a
        // surrogate or a value past U+10FFFF.
        std::size_t trail = 0;
        uint8_t low = 0x80;
        uint8_t high = 0xBF;
        char32_t value = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            value = lead & 0x0Fu;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
            value = lead & 0x07u;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        std::size_t used = 1;
        bool complete = trail > 0;
        for (std::size_t k = 1; complete && k <= trail; ++k) {
            if (i + k >= bytes.size()) {
                complete = false;
                break;
            }
            const uint8_t b = Byte(bytes, i + k);
            if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) {
                complete = false;
                break;
            }
            value = (value << 6) | (b & 0x3Fu);
            ++used;
        }
        if (complete) {
            text.push_back(value);
        } else {
            text.push_back(kReplacementCharacter);
            wellFormed = false;
        }
        i += used;
    }
    return wellFormed;
}

std::u32string FromUtf16(std::string_view bytes, bool bigEndian)
{
    std::u32string text;
    text.reserve(bytes.size() / 2 + 1);
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t n) -> char32_t {
        const uint8_t first = Byte(bytes, 2 * n);
        const uint8_t second = Byte(bytes, 2 * n + 1);
        return bigEndian ? char32_t(first << 8 | second) : char32_t(second << 8 | first);
    };
    for (std::size_t n = 0; n < units; ++n) {
        const char32_t u = unit(n);
        if (u < 0xD800 || u > 0xDFFF) {
            text.push_back(u);
        } else if (u <= 0xDBFF && n + 1 < units && unit(n + 1) >= 0xDC00 && unit(n + 1) <= 0xDFFF) {
            text.push_back(0x10000 + ((u - 0xD800) << 10) + (unit(n + 1) - 0xDC00));
            ++n;
        } else {
            // A lone surrogate; the unit after an unpaired high one is read on its own.
            text.push_back(kReplacementCharacter);
        }
    }
    if (bytes.size() % 2 != 0)
        text.push_back(kReplacementCharacter);  // half a unit at the end
    return text;
}

}  // namespace

std::u32string DecodePlaceFile(std::string_view bytes)
{
    if (bytes.starts_with(kUtf8Mark)) {
        std::u32string text;
        FromUtf8(bytes.substr(kUtf8Mark.size()), text);
        return text;
    }
    if (bytes.starts_with(kUtf16LeMark))
        return FromUtf16(bytes.substr(kUtf16LeMark.size()), false);
    if (bytes.starts_with(kUtf16BeMark))
        return FromUtf16(bytes.substr(kUtf16BeMark.size()), true);
    std::u32string text;
    if (FromUtf8(bytes, text))
        return text;
    return FromWindows1252(bytes);
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = kReplacementCharacter;
    auto put = [&out](uint32_t b) { out.push_back(static_cast<char>(b)); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}
