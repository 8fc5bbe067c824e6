#include "route/flight_time.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "route/extended.h"

namespace talvane::route {
namespace {

constexpr Extended kMetresPerKilometre = 1000;
constexpr Extended kFeetPerMetre = 3.28083L;
constexpr Extended kFeetPerMile = 5280;
// Cruise speed as the game states it, not 1100/3: the two differ in the last
// bits, and that moves some second counts.
constexpr Extended kFeetPerSecond = 366.6667L;
constexpr Extended kSecondsPerHour = 3600;
constexpr Extended kSecondsPerMinute = 60;

__extension__ typedef unsigned __int128 UInt128;

template <std::size_t Count>
constexpr std::array<std::uint64_t, Count> Powers(std::uint64_t base) {
  std::array<std::uint64_t, Count> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < Count; ++i) powers[i] = powers[i - 1] * base;
  return powers;
}
constexpr auto kPow10 = Powers<19>(10);  // up to 10^18
constexpr auto kPow5 = Powers<28>(5);    // 5^27 still fits in 64 bits

constexpr std::uint64_t k18Digits = kPow10[17];
constexpr std::uint64_t kPast18Digits = kPow10[18];

// Rounding the value itself to hundredths would be wrong: the text is made
// from the value first rounded to 18 significant digits (what an 80-bit float
// printer keeps), and only that decimal string is rounded to hundredths.
// This does both steps in exact integer arithmetic, which is many times
// faster than printing the digits; it covers 0 <= value < 1e17, far beyond
// any distance on a Kormund map. Returns false above that.
bool HundredthsOf18Digits(Extended value, std::uint64_t& hundredths) {
  if (value < 0.001L) {  // cannot reach 0.005 even after the 18-digit step
    hundredths = 0;
    return true;
  }
  if (!(value < 1e17L)) return false;

  // value = significand * 2^binaryExponent exactly.
  int frexpExponent = 0;
  const Extended fraction = std::frexp(value, &frexpExponent);
  const auto significand =
      static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  const int binaryExponent = frexpExponent - 64;

  // About floor(log10(value)); the loop corrects it when it is one off.
  int decimalExponent = ((frexpExponent - 1) * 78913) >> 18;
  for (;;) {
    // value * 10^scale = significand * 5^scale * 2^(binaryExponent + scale)
    // must land in [1e17, 1e18): 18 digits before the point.
    const int scale = 17 - decimalExponent;
    const UInt128 scaled = static_cast<UInt128>(significand) * kPow5[scale];
    const int shift = -(binaryExponent + scale);  // > 0 in this range
    const UInt128 integral = scaled >> shift;
    if (integral >= kPast18Digits) {
      ++decimalExponent;
      continue;
    }
    if (integral < k18Digits) {
      --decimalExponent;
      continue;
    }
    const UInt128 one = 1;
    const UInt128 rest = scaled & ((one << shift) - 1);
    const UInt128 half = one << (shift - 1);
    auto digits = static_cast<std::uint64_t>(integral);
    if (rest > half || (rest == half && (digits & 1) != 0)) ++digits;
    // Rounding up may carry to 10^18: one digit too many, same value, so
    // the arithmetic below still holds.

    // digits * 10^(decimalExponent - 17); keep two decimals, half up.
    const int dropped = 15 - decimalExponent;
    if (dropped <= 0) {
      hundredths = digits * kPow10[-dropped];
    } else if (dropped > 18) {
      hundredths = 0;
    } else {
      hundredths = digits / kPow10[dropped];
      if (digits % kPow10[dropped] >= 5 * kPow10[dropped - 1]) ++hundredths;
    }
    return true;
  }
}

void AppendInteger(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

}  // namespace

std::string FormatTwoDecimals(long double value,
                              std::string_view decimalSeparator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";

  const bool negative = value < 0;
  const Extended magnitude = std::fabs(value);
  std::string digits;
  std::uint64_t hundredths = 0;
  if (HundredthsOf18Digits(magnitude, hundredths)) {
    char buffer[24];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, hundredths).ptr;
    digits.assign(buffer, end);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  } else {
    // At 1e17 and above all 18 significant digits lie left of the point.
    // "d.ddddddddddddddddde+XXXX"
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.17Le", magnitude);
    const int decimalExponent = std::atoi(buffer + 20);
    digits.push_back(buffer[0]);
    digits.append(buffer + 2, 17);
    digits.append(static_cast<std::size_t>(decimalExponent - 17) + 2, '0');
  }

  std::string text;
  text.reserve(digits.size() + decimalSeparator.size() + 1);
  if (negative && digits.find_first_not_of('0') != std::string::npos) {
    text.push_back('-');
  }
  text.append(digits, 0, digits.size() - 2);
  text.append(decimalSeparator);
  text.append(digits, digits.size() - 2, 2);
  return text;
}

FlightTime ComputeFlightTime(double fromX, double fromZ, double toX,
                             double toZ, std::string_view decimalSeparator) {
  FlightTime result;

  const Extended absX =
      StoredAsDouble(std::fabs(static_cast<Extended>(toX) - fromX));
  const Extended absZ =
      StoredAsDouble(std::fabs(static_cast<Extended>(toZ) - fromZ));
  const Extended sumOfSquares = StoredAsDouble(absX * absX + absZ * absZ);
  const Extended metres = StoredAsDouble(std::sqrt(sumOfSquares));
  result.metres = static_cast<double>(metres);
  result.kilometresText =
      FormatTwoDecimals(metres / kMetresPerKilometre, decimalSeparator);

  const Extended feet = StoredAsDouble(metres * kFeetPerMetre);
  result.feet = static_cast<double>(feet);
  result.milesText = FormatTwoDecimals(feet / kFeetPerMile, decimalSeparator);

  const Extended seconds = StoredAsDouble(feet / kFeetPerSecond);
  result.seconds = static_cast<double>(seconds);

  const std::int32_t hours = TruncToInt32(seconds / kSecondsPerHour);
  const Extended afterHours = seconds - kSecondsPerHour * hours;
  const std::int32_t minutes = TruncToInt32(afterHours / kSecondsPerMinute);
  // Rounded half to even in the default FPU mode; a remainder of 59.5 or more
  // therefore reads "60 sec." rather than carrying into the minutes.
  // rint, not nearbyint: same result, but glibc's nearbyintl saves and
  // restores the whole FPU environment and costs more than the route.
  const std::int64_t secondsPart =
      TruncToInt64(std::rint(afterHours - kSecondsPerMinute * minutes));
  result.hours = hours;
  result.minutes = minutes;
  result.secondsPart = secondsPart;

  // The total is summed in a double, exactly as the three parts are shown.
  double total = 3600.0 * hours;
  total += 60.0 * minutes;
  total += static_cast<double>(secondsPart);
  result.totalSeconds = TruncToInt64(std::rint(total));

  result.timeText.reserve(40);
  AppendInteger(result.timeText, hours);
  result.timeText += " hr. ";
  AppendInteger(result.timeText, minutes);
  result.timeText += " min. ";
  AppendInteger(result.timeText, secondsPart);
  result.timeText += " sec.";
  AppendInteger(result.totalSecondsText, result.totalSeconds);
  return result;
}

}  // namespace talvane::route
