/*
 * Turns UTF-32 text into the bytes of one of five encodings. Encoded is the entry point: it sends
 * UTF-8 through ToUtf8, writes UTF-16 unit by unit in the byte order asked for, and maps
 * Windows-1252 directly with a small table for the exceptions. A character without a mapping there
 * throws, so a fixture never loses one unnoticed.
 */
#pragma once
// A place file's text as each editor would save it, for fixtures that must
// read the same whatever encoding a player's editor chose. Encoded here on
// its own, not by the program's decoder, so that the two check each other.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// "Mark" means that the bytes begin with a byte order mark.
enum class Encoding { Utf8, Utf8Mark, Utf16LeMark, Utf16BeMark, Windows1252 };

inline constexpr Encoding kEveryEncoding[] = {Encoding::Utf8, Encoding::Utf8Mark, Encoding::Utf16LeMark,
                                              Encoding::Utf16BeMark, Encoding::Windows1252};
// The encodings that hold any character.
inline constexpr Encoding kUnicodeEncodings[] = {Encoding::Utf8, Encoding::Utf8Mark, Encoding::Utf16LeMark,
                                                 Encoding::Utf16BeMark};

inline const char* EncodingName(Encoding e)
{
    switch (e) {
    case Encoding::Utf8:
        return "UTF-8";
    case Encoding::Utf8Mark:
        return "UTF-8 with mark";
    case Encoding::Utf16LeMark:
        return "UTF-16 LE with mark";
    case Encoding::Utf16BeMark:
        return "UTF-16 BE with mark";
    case Encoding::Windows1252:
        return "Windows-1252";
    }
    return "?";
}

// The first byte's high bits give the length of the sequence, and each following byte carries six
// bits. U+20AC falls in the three-byte range and becomes E2 82 AC.
inline std::string ToUtf8(std::u32string_view text)
{
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

inline std::string Encoded(std::u32string_view text, Encoding e)
{
    std::string out;
    auto unit16 = [&](char32_t u) {
        const char high = char(u >> 8), low = char(u & 0xFF);
        out += e == Encoding::Utf16BeMark ? std::string{high, low} : std::string{low, high};
    };
    switch (e) {
    case Encoding::Utf8:
        return ToUtf8(text);
    case Encoding::Utf8Mark:
        return "\xEF\xBB\xBF" + ToUtf8(text);
    case Encoding::Utf16LeMark:
    case Encoding::Utf16BeMark:
        // The mark goes through unit16 like any other unit, so it comes out as FF FE or FE FF to
        // match the text after it.
        unit16(0xFEFF);
        for (const char32_t c : text) {
            if (c < 0x10000) {
                unit16(c);
            } else {
                // Beyond 16 bits a character takes two surrogates of ten bits each: U+1F600 less
                // 0x10000 is 0xF600, which gives D83D and DE00.
                unit16(0xD800 + ((c - 0x10000) >> 10));
                unit16(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
        }
        return out;
    case Encoding::Windows1252:
        for (const char32_t c : text) {
            // The few characters of 0x80 to 0x9F that fixtures use.
            static constexpr struct {
                char32_t c;
                uint8_t byte;
            } kHigh[] = {{U'€', 0x80}, {U'Œ', 0x8C}, {U'’', 0x92}, {U'–', 0x96}, {U'š', 0x9A}, {U'Ÿ', 0x9F}};
            // In these two ranges the Windows-1252 byte equals the code point; 0x80 to 0x9F differ
            // and need the table.
            if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
                out += char(c);
                continue;
            }
            bool found = false;
            for (const auto& h : kHigh)
                if (h.c == c) {
                    out += char(h.byte);
                    found = true;
                }
            if (!found)
                throw std::invalid_argument("no Windows-1252 byte for a fixture character");
        }
        return out;
    }
    return out;
}
