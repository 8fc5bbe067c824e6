#pragma once
// The airfield markers on the map picture: an 8 x 8 box on each airfield's
// pixel, outlined in its side's colour and filled white.
#include "places/Globals.h"

#include <cstdint>
#include <vector>

inline constexpr int kMarkerHalf = 4;  // the box runs from 4 left and up to 4 right and down
inline constexpr int kMarkerPen = 2;  // outline width in pixels

inline constexpr uint32_t kAlliedRgb = 0x0000ff;
inline constexpr uint32_t kAxisRgb = 0xff0000;
inline constexpr uint32_t kMarkerFillRgb = 0xffffff;

struct AirfieldMarker {
    int32_t X = 0;  // the airfield's MapX and MapY
    int32_t Y = 0;
    uint32_t OutlineRgb = 0;
    bool operator==(const AirfieldMarker&) const = default;
};

// One marker per airfield read, in table order. Only a side spelt exactly
// "Allied" or "Axis" has a colour of its own; any other keeps the colour of
// the marker before it, black for the first.
std::vector<AirfieldMarker> AirfieldMarkers(const Globals& g);
