#pragma once

// Talvane's route figures are defined as x87 extended-precision arithmetic:
// every intermediate result is rounded to a 64-bit significand, and a few of
// them are deliberately narrowed to double on the way. Both roundings decide
// the last digit a player sees, so nothing here may be "simplified" into
// double arithmetic or reordered.

#include <cstdint>
#include <limits>

namespace talvane::route {

static_assert(std::numeric_limits<long double>::digits == 64,
              "talvane_route needs long double to be the x87 80-bit extended "
              "type (64-bit significand); build for x86/x86-64 with GCC or "
              "Clang, not with a compiler where long double is a double");

using Extended = long double;

// Narrowing to double is a real rounding step; later steps must start from
// the rounded value, never from the wider one still sitting in a register.
inline Extended StoredAsDouble(Extended value) {
  return static_cast<double>(value);
}

// 180/pi, nearest extended value. The 19-significant-digit literal
// 57.29577951308232088 rounds one unit in the last place too high, so the
// literal carries more digits and the bits are pinned here.
inline constexpr Extended kDegreesPerRadian =
    57.295779513082320876798154814105170L;
static_assert(kDegreesPerRadian == 0xE.52EE0D31E0FBDC3p+2L,
              "180/pi must be the extended value nearest to it");

// Conversion as the x87 FIST instructions do it with truncation: anything
// that does not fit (or NaN) becomes the "integer indefinite" value instead
// of undefined behaviour. Callers narrow to 32 bits by keeping the low bits.
inline std::int64_t TruncToInt64(Extended value) {
  if (!(value > -0x1p63L && value < 0x1p63L)) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(value);
}

inline std::int32_t TruncToInt32(Extended value) {
  return static_cast<std::int32_t>(TruncToInt64(value));
}

}  // namespace talvane::route
