#include "places/MapCoords.h"

#include <cmath>

namespace {
// nearbyint follows the current rounding mode, which is to-nearest-even
// unless someone changed it; ties cannot arise with these scales anyway.
int32_t RoundToInt32(double v) { return static_cast<int32_t>(std::nearbyint(v)); }
}  // namespace

MapPixel GameToMap(int32_t x, int32_t z)
{
    return {RoundToInt32(x / MapScaleX), MapBottomY - RoundToInt32(z / MapScaleZ)};
}

GamePos MapToGame(int32_t column, int32_t height)
{
    return {RoundToInt32(column * MapScaleX), RoundToInt32(height * MapScaleZ)};
}
