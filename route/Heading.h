#pragma once

#include <optional>
#include <string_view>

// Shown instead of a heading when the two points coincide (the bearing is
// 0/0) or the coordinates are not finite.
inline constexpr std::string_view kInvalidFloatingPointOperation = "Invalid floating point operation";

struct HeadingResult {
    std::optional<int> degrees;  // 0..360, clockwise from north (+Z)
    std::string_view error;  // set exactly when degrees is empty
};

// Compass heading from one map point to another, X growing east and Z north.
// Whole degrees as players have always read them: a northern bearing is
// shown rounded up and a southern one truncated, due north reads 0, a hair
// west of it 360, due south 179 and due west 269.
HeadingResult ComputeHeading(double fromX, double fromZ, double toX, double toZ);
