// BridName.Txt: groups of number, name, X, Z, remark; the number says which
// record of the table the group fills.
#include "fuzz/PlaceFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    LoadResult r;
    Load(r, kBridgeFile, LoadBridges, data, size);
    const Globals& g = r.g;

    FUZZ_REQUIRE(g.BridgeCount >= 0 && g.BridgeCount <= BridgeCapacity);
    for (const TBridgeRec& b : g.Bridges)
        FUZZ_REQUIRE(FitsOneField(b.Name, BridgeNameMax));
    // The count is the last number stored, so no number stored means no record.
    if (g.BridgeCount == 0)
        FUZZ_REQUIRE(g.Bridges == Globals().Bridges);
    RequireOnlyTouched(g, Table::Bridges);

    RequirePaddedLoadAgrees(r, kBridgeFile, LoadBridges, data, size);
    return 0;
}
