#pragma once
// Conversions between game positions and pixels of the map picture.
#include <cstdint>

inline constexpr double MapScaleX = 202.29268;  // game units per pixel column
inline constexpr double MapScaleZ = 200.2;  // game units per pixel row
inline constexpr int32_t MapBottomY = 740;  // the row at which Z is 0

struct MapPixel {
    int32_t Column = 0;
    int32_t Row = 0;
    bool operator==(const MapPixel&) const = default;
};

struct GamePos {
    int32_t X = 0;
    int32_t Z = 0;
    bool operator==(const GamePos&) const = default;
};

MapPixel GameToMap(int32_t x, int32_t z);
// height counts rows up from MapBottomY, so the caller passes MapBottomY - row.
GamePos MapToGame(int32_t column, int32_t height);

// The pointer positions on the map picture that can be picked: a pointer in
// its last column or on its bottom row is not taken, since the pick there
// would fall off the map's game area.
inline constexpr int32_t kPickColumns = 1148;
inline constexpr int32_t kPickRows = MapBottomY;
inline constexpr bool InPickRange(int32_t column, int32_t row)
{
    return column >= 0 && column < kPickColumns && row >= 0 && row < kPickRows;
}
