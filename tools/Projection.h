// The map frame shared by every generator: latitude/longitude to game
// metres, and game metres to pixels of ColorMap.bmp. Keeping it in one
// header means the places files and the picture can never disagree; the
// picture's scale is the program's own (places/MapCoords.h).
#pragma once

#include "places/MapCoords.h"

#include <cmath>
#include <cstdint>

// Equirectangular about 50.4 N. The per-degree constants are chosen so the
// frame's corners land on whole numbers: 7.8 E is exactly X = 232232 and
// 51.08 N is exactly Z = 148148.
inline constexpr double kWestLon = 4.55;
inline constexpr double kEastLon = 7.80;
inline constexpr double kSouthLat = 49.75;
inline constexpr double kNorthLat = 51.08;
inline constexpr std::int32_t kFrameMaxX = 232232;
inline constexpr std::int32_t kFrameMaxZ = 148148;
inline constexpr double kMetresPerDegreeLon = kFrameMaxX / (kEastLon - kWestLon);
inline constexpr double kMetresPerDegreeLat = kFrameMaxZ / (kNorthLat - kSouthLat);

inline constexpr int kMapWidth = 1149;  // columns 0..1148 reach X = 232232
inline constexpr int kMapHeight = MapBottomY + 1;  // rows 0..740 reach Z = 148148

inline double metresX(double lon) { return (lon - kWestLon) * kMetresPerDegreeLon; }
inline double metresZ(double lat) { return (lat - kSouthLat) * kMetresPerDegreeLat; }

inline GamePos toGame(double lat, double lon)
{
    return {static_cast<std::int32_t>(std::lround(metresX(lon))), static_cast<std::int32_t>(std::lround(metresZ(lat)))};
}

inline bool insideFrame(GamePos p) { return p.X >= 0 && p.X <= kFrameMaxX && p.Z >= 0 && p.Z <= kFrameMaxZ; }

// Where the program places a marker for a position on the picture.
inline int column(std::int32_t x) { return GameToMap(x, 0).Column; }
inline int row(std::int32_t z) { return GameToMap(0, z).Row; }

// Unrounded pixel position, for smooth lines. Pixel n is the square whose
// centre is at n + 0.5 in painter coordinates, hence the half pixel.
inline double pixelX(double metresX) { return metresX / MapScaleX + 0.5; }
inline double pixelY(double metresZ) { return MapBottomY - metresZ / MapScaleZ + 0.5; }
