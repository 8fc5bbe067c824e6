#pragma once
// The three place-file targets: each input becomes the file, read by the
// real loader into a fresh Globals, and the result is held to what the rest
// of the program takes for granted.
#include "fuzz/fuzz_support.h"
#include "places/Globals.h"
#include "places/LoadError.h"
#include "places/Loaders.h"

#include <string>

namespace fuzz {

struct LoadResult {
    Globals g;
    bool failed = false;
    std::string error;
};

// The reader fills a buffer of this size (PlaceReader.cpp). Inputs are far
// smaller, so without help the refill and look-ahead paths would never run.
inline constexpr std::size_t kReaderBuffer = 64 * 1024;
// Reading 64 KiB of padding costs some forty ordinary runs, so only one
// input in this many, chosen by its hash so that replays agree, pays it.
inline constexpr uint32_t kPaddedEvery = 64;

inline void Load(LoadResult& r, const char* fileName, void (*loader)(Globals&), const uint8_t* data,
                 std::size_t size, std::size_t padding = 0)
{
    r.g.DataDir = ScratchDir::Path();
    // Lone CRs are dropped from texts and passed over before numbers, so a
    // run of them in front changes nothing a loader may see.
    WriteInput(fileName, data, size, '\r', padding);
    try {
        loader(r.g);
    } catch (const LoadError& e) {
        r.failed = true;
        r.error = e.what();
        FUZZ_REQUIRE(!r.error.empty());
    }
}

// A stored text is cut to its limit and never holds a line end, or a field
// would have swallowed the next one.
inline bool FitsOneField(const std::string& text, std::size_t limit)
{
    return text.size() <= limit && text.find('\n') == std::string::npos && text.find('\r') == std::string::npos;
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

// The same file with the reader's first buffer boundary moved inside the
// input must load to the same tables and the same message.
inline void RequirePaddedLoadAgrees(const LoadResult& plain, const char* fileName, void (*loader)(Globals&),
                                    const uint8_t* data, std::size_t size)
{
    const uint32_t h = Hash(data, size);
    if (h % kPaddedEvery != 0)
        return;
    const std::size_t inside = (h / kPaddedEvery) % (size + 1);
    LoadResult padded;
    Load(padded, fileName, loader, data, size, kReaderBuffer - inside);
    FUZZ_REQUIRE(padded.failed == plain.failed);
    FUZZ_REQUIRE(padded.error == plain.error);
    FUZZ_REQUIRE(padded.g.BridgeCount == plain.g.BridgeCount && padded.g.Bridges == plain.g.Bridges);
    FUZZ_REQUIRE(padded.g.AirfieldCount == plain.g.AirfieldCount && padded.g.Airfields == plain.g.Airfields);
    FUZZ_REQUIRE(padded.g.CityCount == plain.g.CityCount && padded.g.Cities == plain.g.Cities);
}

}  // namespace fuzz
