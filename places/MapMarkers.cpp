/*
 * Builds the airfield markers from pixel positions already worked out at loading.
 */
#include "places/MapMarkers.h"

#include <algorithm>

std::vector<AirfieldMarker> AirfieldMarkers(const Globals& g)
{
    std::vector<AirfieldMarker> markers;
    // Outside the loop so it carries over: sides Axis, axis, Allied give red, red, blue.
    uint32_t outline = 0;
    // Keeps the index inside the table whatever the count holds.
    const int count = std::clamp(g.AirfieldCount, 0, AirfieldCapacity);
    for (int i = 0; i < count; ++i) {
        const TAirfieldRec& a = g.Airfields[std::size_t(i)];
        if (a.Side == "Allied")
            outline = kAlliedRgb;
        else if (a.Side == "Axis")
            outline = kAxisRgb;
        markers.push_back({a.MapX, a.MapY, outline});
    }
    return markers;
}
