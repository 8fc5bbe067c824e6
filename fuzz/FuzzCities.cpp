// Towns.Txt: groups of name, X, Z up to a line that is exactly XXXX.
#include "fuzz/PlaceFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    LoadResult r;
    Load(r, kTownFile, LoadCities, data, size);
    const Globals& g = r.g;

    FUZZ_REQUIRE(g.CityCount >= 0 && g.CityCount <= CityCapacity);
    for (int i = 0; i < CityCapacity; ++i) {
        const TCityRec& c = g.Cities[std::size_t(i)];
        if (i >= g.CityCount) {
            FUZZ_REQUIRE(c == TCityRec{});
            continue;
        }
        FUZZ_REQUIRE(FitsOneField(c.Name, CityNameMax));
        // The end marker ends the list; it is never a town.
        FUZZ_REQUIRE(c.Name != kTownEndMarker);
    }
    RequireOnlyTouched(g, Table::Cities);

    RequirePaddedLoadAgrees(r, kTownFile, LoadCities, data, size);
    return 0;
}
