#pragma once

// The heading, distance and time computations, written once for both
// implementations of the extended arithmetic: X87 (extended_x87.h) and Mpfr
// (extended_mpfr.h). Arith supplies the value type with its + - * / and
// comparisons, the functions and the constants. Every step below is one
// rounding to a 64-bit significand, and StoredAsDouble one more to double;
// keep an Extended operand on one side of every operation, or the compiler
// would do it in double.

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "route/flight_time.h"
#include "route/heading.h"

namespace talvane::route::steps {

// The straight-line distance of a route as both the heading and the flight
// time take it: the two differences, their sum of squares and its root,
// each stored as double on the way.
template <class Arith>
typename Arith::Value StoredDistance(const typename Arith::Value& deltaX, const typename Arith::Value& deltaZ)
{
    using Extended = typename Arith::Value;
    const Extended absX = Arith::StoredAsDouble(Arith::Fabs(deltaX));
    const Extended absZ = Arith::StoredAsDouble(Arith::Fabs(deltaZ));
    const Extended sumOfSquares = Arith::StoredAsDouble(absX * absX + absZ * absZ);
    return Arith::StoredAsDouble(Arith::Sqrt(sumOfSquares));
}

template <class Arith> HeadingResult ComputeHeading(double fromX, double fromZ, double toX, double toZ)
{
    using Extended = typename Arith::Value;
    const Extended deltaX = static_cast<Extended>(toX) - fromX;
    const Extended deltaZ = static_cast<Extended>(toZ) - fromZ;
    const bool east = deltaX > 0;
    const bool north = deltaZ > 0;

    const Extended distance = StoredDistance<Arith>(deltaX, deltaZ);
    // Zero would divide 0/0 below; NaN and infinity have no direction either.
    if (!(distance > 0) || Arith::IsInf(distance)) {
        return {std::nullopt, kInvalidFloatingPointOperation};
    }

    const Extended cosine = Arith::StoredAsDouble(deltaX / distance);
    const Extended one = 1;
    const Extended angle = Arith::StoredAsDouble(Arith::Atan2(Arith::Sqrt(one - cosine * cosine), cosine));
    // The narrowed distance never seems to fall below |deltaX|, so |cosine|
    // stays within 1; should rounding ever prove otherwise, the root of the
    // negative remainder is the same invalid operation as coinciding points,
    // and converting the NaN to int would be undefined.
    if (Arith::IsNaN(angle)) {
        return {std::nullopt, kInvalidFloatingPointOperation};
    }
    const int wholeDegrees = Arith::TruncSmall(angle * Arith::DegreesPerRadian());

    int heading;
    if (east) {
        heading = north ? 90 - wholeDegrees : wholeDegrees + 90;
    } else {
        heading = north ? 450 - wholeDegrees : wholeDegrees + 90;
    }
    if (heading > 360) {
        heading = 0;
    }
    return {heading, {}};
}

namespace detail {

__extension__ typedef unsigned __int128 UInt128;

template <std::size_t Count> constexpr std::array<std::uint64_t, Count> Powers(std::uint64_t base)
{
    std::array<std::uint64_t, Count> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < Count; ++i)
        powers[i] = powers[i - 1] * base;
    return powers;
}
inline constexpr auto kPow10 = Powers<19>(10);  // up to 10^18
inline constexpr auto kPow5 = Powers<28>(5);  // 5^27 still fits in 64 bits

inline constexpr std::uint64_t k18Digits = kPow10[17];
inline constexpr std::uint64_t kPast18Digits = kPow10[18];

// Rounding the value itself to hundredths would be wrong: the text is made
// from the value first rounded to 18 significant digits (what an 80-bit float
// printer keeps), and only that decimal string is rounded to hundredths.
// This does both steps in exact integer arithmetic, which is many times
// faster than printing the digits; it covers 0 <= value < 1e17, far beyond
// any distance on a Kormund map. Returns false above that.
template <class Arith> bool HundredthsOf18Digits(const typename Arith::Value& value, std::uint64_t& hundredths)
{
    if (value < 0.001) {  // cannot reach 0.005 even after the 18-digit step
        hundredths = 0;
        return true;
    }
    if (!(value < 1e17))
        return false;

    // value = significand * 2^binaryExponent exactly.
    std::uint64_t significand = 0;
    int binaryExponent = 0;
    Arith::Decompose(value, significand, binaryExponent);
    const int frexpExponent = binaryExponent + 64;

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
        if (rest > half || (rest == half && (digits & 1) != 0))
            ++digits;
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
            if (digits % kPow10[dropped] >= 5 * kPow10[dropped - 1])
                ++hundredths;
        }
        return true;
    }
}

inline void AppendInteger(std::string& out, std::int64_t value)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

}  // namespace detail

template <class Arith>
std::string FormatTwoDecimals(const typename Arith::Value& value, std::string_view decimalSeparator)
{
    if (Arith::IsNaN(value))
        return "NAN";
    if (Arith::IsInf(value))
        return value < 0 ? "-INF" : "INF";

    const bool negative = value < 0;
    const typename Arith::Value magnitude = Arith::Fabs(value);
    std::string digits;
    std::uint64_t hundredths = 0;
    if (detail::HundredthsOf18Digits<Arith>(magnitude, hundredths)) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, hundredths).ptr;
        digits.assign(buffer, end);
        if (digits.size() < 3)
            digits.insert(0, 3 - digits.size(), '0');
    } else {
        // At 1e17 and above all 18 significant digits lie left of the point.
        // "d.ddddddddddddddddde+XXXX"
        char buffer[48];
        Arith::PrintEighteenDigits(magnitude, buffer, sizeof buffer);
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

template <class Arith>
FlightTime ComputeFlightTime(double fromX, double fromZ, double toX, double toZ, std::string_view decimalSeparator)
{
    using Extended = typename Arith::Value;
    const Extended metresPerKilometre = 1000;
    const Extended feetPerMile = 5280;
    const Extended secondsPerHour = 3600;
    const Extended secondsPerMinute = 60;
    FlightTime result;

    const Extended metres =
        StoredDistance<Arith>(static_cast<Extended>(toX) - fromX, static_cast<Extended>(toZ) - fromZ);
    result.metres = static_cast<double>(metres);
    result.kilometresText = FormatTwoDecimals<Arith>(metres / metresPerKilometre, decimalSeparator);

    const Extended feet = Arith::StoredAsDouble(metres * Arith::FeetPerMetre());
    result.feet = static_cast<double>(feet);
    result.milesText = FormatTwoDecimals<Arith>(feet / feetPerMile, decimalSeparator);

    // Cruise speed as the game states it, not 1100/3: the two differ in the
    // last bits, and that moves some second counts.
    const Extended seconds = Arith::StoredAsDouble(feet / Arith::FeetPerSecond());
    result.seconds = static_cast<double>(seconds);

    const std::int32_t hours = Arith::TruncToInt32(seconds / secondsPerHour);
    const Extended afterHours = seconds - secondsPerHour * hours;
    const std::int32_t minutes = Arith::TruncToInt32(afterHours / secondsPerMinute);
    // Rounded half to even; a remainder of 59.5 or more therefore reads
    // "60 sec." rather than carrying into the minutes.
    const std::int64_t secondsPart = Arith::TruncToInt64(Arith::RoundHalfEven(afterHours - secondsPerMinute * minutes));
    result.hours = hours;
    result.minutes = minutes;
    result.secondsPart = secondsPart;

    // The total is summed in a double, exactly as the three parts are shown.
    double total = 3600.0 * hours;
    total += 60.0 * minutes;
    total += static_cast<double>(secondsPart);
    result.totalSeconds = Arith::TruncToInt64(static_cast<Extended>(std::rint(total)));

    result.timeText.reserve(40);
    detail::AppendInteger(result.timeText, hours);
    result.timeText += " hr. ";
    detail::AppendInteger(result.timeText, minutes);
    result.timeText += " min. ";
    detail::AppendInteger(result.timeText, secondsPart);
    result.timeText += " sec.";
    detail::AppendInteger(result.totalSecondsText, result.totalSeconds);
    return result;
}

}  // namespace talvane::route::steps
