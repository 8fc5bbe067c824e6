#pragma once

// The heading, distance and time computations, written once for both
// implementations of the extended arithmetic: X87 (ExtendedX87.h) and Mpfr
// (ExtendedMpfr.h). Arith supplies the value type with its + - * / and
// comparisons, the functions and the constants. Every step below is one
// rounding to a 64-bit significand, and StoredAsDouble one more to double;
// keep an Extended operand on one side of every operation, or the compiler
// would do it in double.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "route/FlightTime.h"
#include "route/Heading.h"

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

template <class Arith> HeadingResult ComputeHeadingWith(double fromX, double fromZ, double toX, double toZ)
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

// Fixed point with two decimals from 18 printed significant digits,
// "d.ddddddddddddddddde+XX": the digit after the hundredths decides, 5 and up
// rounding away from zero. Rounding the value itself instead would turn
// 1.005, just below it in binary, into "1.00".
inline std::string TwoDecimalsOfPrinted(std::string_view printed, std::string_view decimalSeparator)
{
    const bool negative = printed.front() == '-';
    if (negative)
        printed.remove_prefix(1);
    std::string significant(1, printed[0]);
    significant.append(printed.substr(2, 17));
    const std::string_view exponentText = printed.substr(printed.find('e') + 1);
    int exponent = 0;
    std::from_chars(exponentText.data() + (exponentText.front() == '+'), exponentText.data() + exponentText.size(),
                    exponent);

    // The first digit is worth 10^exponent; the hundredths end this far in.
    // Below zero the value is under a thousandth and shows as zero.
    const int kept = exponent + 3;
    std::string digits;
    bool up = false;
    if (kept >= 0) {
        digits = significant.substr(0, static_cast<std::size_t>(kept));
        digits.resize(static_cast<std::size_t>(kept), '0');
        up = static_cast<std::size_t>(kept) < significant.size() && significant[kept] >= '5';
    }
    for (auto i = digits.size(); up && i-- > 0;) {
        up = digits[i] == '9';
        digits[i] = up ? '0' : static_cast<char>(digits[i] + 1);
    }
    if (up)
        digits.insert(0, 1, '1');
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');

    std::string text;
    if (negative && digits.find_first_not_of('0') != std::string::npos)
        text.push_back('-');
    text.append(digits, 0, digits.size() - 2);
    text.append(decimalSeparator);
    text.append(digits, digits.size() - 2, 2);
    return text;
}

inline void AppendInteger(std::string& out, std::int64_t value)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// The value must be finite.
template <class Arith>
std::string FormatTwoDecimalsWith(const typename Arith::Value& value, std::string_view decimalSeparator)
{
    char printed[48];
    Arith::PrintEighteenDigits(value, printed, sizeof printed);
    return TwoDecimalsOfPrinted(printed, decimalSeparator);
}

template <class Arith>
FlightTime ComputeFlightTimeWith(double fromX, double fromZ, double toX, double toZ, std::string_view decimalSeparator)
{
    using Extended = typename Arith::Value;
    const Extended metresPerKilometre = 1000;
    const Extended feetPerMile = 5280;
    const Extended secondsPerHour = 3600;
    const Extended secondsPerMinute = 60;
    FlightTime result;

    const Extended metres =
        StoredDistance<Arith>(static_cast<Extended>(toX) - fromX, static_cast<Extended>(toZ) - fromZ);
    result.kilometresText = FormatTwoDecimalsWith<Arith>(metres / metresPerKilometre, decimalSeparator);

    const Extended feet = Arith::StoredAsDouble(metres * Arith::FeetPerMetre());
    result.milesText = FormatTwoDecimalsWith<Arith>(feet / feetPerMile, decimalSeparator);

    // Cruise speed as the game states it, not 1100/3: the two differ in the
    // last bits, and that moves some second counts.
    const Extended seconds = Arith::StoredAsDouble(feet / Arith::FeetPerSecond());

    const std::int32_t hours = Arith::TruncToInt32(seconds / secondsPerHour);
    const Extended afterHours = seconds - secondsPerHour * hours;
    const std::int32_t minutes = Arith::TruncToInt32(afterHours / secondsPerMinute);
    // Rounded half to even; a remainder of 59.5 or more therefore reads
    // "60 sec." rather than carrying into the minutes.
    const std::int64_t secondsPart = Arith::TruncToInt64(Arith::RoundHalfEven(afterHours - secondsPerMinute * minutes));

    // The total is summed in a double, exactly as the three parts are shown.
    double total = 3600.0 * hours;
    total += 60.0 * minutes;
    total += static_cast<double>(secondsPart);
    const std::int64_t totalSeconds = Arith::TruncToInt64(static_cast<Extended>(std::rint(total)));

    result.timeText.reserve(40);
    AppendInteger(result.timeText, hours);
    result.timeText += " hr. ";
    AppendInteger(result.timeText, minutes);
    result.timeText += " min. ";
    AppendInteger(result.timeText, secondsPart);
    result.timeText += " sec.";
    AppendInteger(result.totalSecondsText, totalSeconds);
    return result;
}
