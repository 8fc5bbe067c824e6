// Airfields.txt: a header line, then groups of name, side, X, Z and two
// remark lines, stored in file order.
#include "fuzz/PlaceFuzz.h"
#include "places/MapCoords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    LoadResult r;
    Load(r, kAirfieldFile, LoadAirfields, data, size);
    const Globals& g = r.g;

    FUZZ_REQUIRE(g.AirfieldCount >= 0 && g.AirfieldCount <= AirfieldCapacity);
    for (int i = 0; i < AirfieldCapacity; ++i) {
        const TAirfieldRec& a = g.Airfields[std::size_t(i)];
        if (i >= g.AirfieldCount) {
            // A group that failed half-way must leave no trace behind the count.
            FUZZ_REQUIRE(a == TAirfieldRec{});
            continue;
        }
        FUZZ_REQUIRE(FitsOneField(a.Name, AirfieldNameMax));
        FUZZ_REQUIRE(FitsOneField(a.Side, AirfieldSideMax));
        // The map draws the marker where the position says, not elsewhere.
        FUZZ_REQUIRE(a.MapX == GameToMap(a.X, a.Z).Column);
        FUZZ_REQUIRE(a.MapY == GameToMap(a.X, a.Z).Row);
    }
    RequireOnlyTouched(g, Table::Airfields);

    RequirePaddedLoadAgrees(r, kAirfieldFile, LoadAirfields, data, size);
    return 0;
}
