#pragma once
// The three place-file targets: each input becomes the file, read by the
// real loader into a fresh Globals, and the result is held to what the rest
// of the program takes for granted.
#include "fuzz/FuzzSupport.h"
#include "places/Globals.h"
#include "places/LoadError.h"
#include "places/Loaders.h"

#include <string>

struct LoadResult {
    Globals g;
    bool failed = false;
    std::string error;
};

// Lone CRs are dropped from texts and passed over before numbers, so a run
// of them in front of the text changes nothing a loader may see. Some inputs
// are loaded again behind about this many, which moves every character far
// from where it was in the file.
inline constexpr std::size_t kPadding = 64 * 1024;
// Reading 64 KiB of padding costs some forty ordinary runs, so only one
// input in this many, chosen by its hash so that replays agree, pays it.
inline constexpr uint32_t kPaddedEvery = 64;

// The input with `padding` lone CRs in front of its text: after its
// byte-order mark, if it starts with one, and in the encoding that mark
// gives, so that the file is still read as the same encoding.
inline std::string Padded(const uint8_t* data, std::size_t size, std::size_t padding)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string cr = "\r";
    std::size_t mark = 0;
    if (input.starts_with("\xEF\xBB\xBF")) {
        mark = 3;
    } else if (input.starts_with("\xFF\xFE")) {
        mark = 2;
        cr = std::string("\r\0", 2);
    } else if (input.starts_with("\xFE\xFF")) {
        mark = 2;
        cr = std::string("\0\r", 2);
    }
    std::string bytes = input.substr(0, mark);
    bytes.reserve(size + padding * cr.size());
    for (std::size_t i = 0; i < padding; ++i)
        bytes += cr;
    return bytes + input.substr(mark);
}

inline void Load(LoadResult& r, const char* fileName, void (*loader)(Globals&), const uint8_t* data, std::size_t size,
                 std::size_t padding = 0)
{
    r.g.DataDir = ScratchDir::Path();
    const std::string bytes = Padded(data, size, padding);
    WriteInput(fileName, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    try {
        loader(r.g);
    } catch (const LoadError& e) {
        r.failed = true;
        r.error = e.what();
        FUZZ_REQUIRE(!r.error.empty());
    }
}

// The number of characters in `text` when it is well-formed UTF-8 (no
// overlong form, no surrogate, nothing past U+10FFFF), or npos.
inline std::size_t Utf8Characters(const std::string& text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const auto at = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
        const unsigned lead = at(i);
        std::size_t length = 0;
        unsigned low = 0x80, high = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return std::string::npos;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned b = at(i + k);
            if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF))
                return std::string::npos;
        }
        i += length;
    }
    return count;
}

// A stored text is whole characters of UTF-8, cut to its limit in
// characters, and never holds a line end, or a field would have swallowed
// the next one.
inline bool FitsOneField(const std::string& text, std::size_t limit)
{
    const std::size_t characters = Utf8Characters(text);
    return characters != std::string::npos && characters <= limit && text.find('\n') == std::string::npos &&
           text.find('\r') == std::string::npos;
}

enum class Table { Bridges, Airfields, Cities };

// std::array indexing past the end would land in the neighbouring table or
// count, where AddressSanitizer cannot see it; the state a loader has no
// business with must come out as it went in.
inline void RequireOnlyTouched(const Globals& g, Table mine)
{
    const Globals fresh;
    if (mine != Table::Bridges)
        FUZZ_REQUIRE(g.BridgeCount == 0 && g.Bridges == fresh.Bridges);
    if (mine != Table::Airfields)
        FUZZ_REQUIRE(g.AirfieldCount == 0 && g.Airfields == fresh.Airfields);
    if (mine != Table::Cities)
        FUZZ_REQUIRE(g.CityCount == 0 && g.Cities == fresh.Cities);
    FUZZ_REQUIRE(g.DataDir == ScratchDir::Path());
    FUZZ_REQUIRE(g.PickCount == 0 && g.FromPosX == 0 && g.FromPosZ == 0 && g.ToPosX == 0 && g.ToPosZ == 0 &&
                 !g.RouteReady);
}

// The same file behind a run of lone CRs must load to the same tables and
// the same message.
inline void RequirePaddedLoadAgrees(const LoadResult& plain, const char* fileName, void (*loader)(Globals&),
                                    const uint8_t* data, std::size_t size)
{
    const uint32_t h = Hash(data, size);
    if (h % kPaddedEvery != 0)
        return;
    const std::size_t inside = (h / kPaddedEvery) % (size + 1);
    LoadResult padded;
    Load(padded, fileName, loader, data, size, kPadding - inside);
    FUZZ_REQUIRE(padded.failed == plain.failed);
    FUZZ_REQUIRE(padded.error == plain.error);
    FUZZ_REQUIRE(padded.g.BridgeCount == plain.g.BridgeCount && padded.g.Bridges == plain.g.Bridges);
    FUZZ_REQUIRE(padded.g.AirfieldCount == plain.g.AirfieldCount && padded.g.Airfields == plain.g.Airfields);
    FUZZ_REQUIRE(padded.g.CityCount == plain.g.CityCount && padded.g.Cities == plain.g.Cities);
}
