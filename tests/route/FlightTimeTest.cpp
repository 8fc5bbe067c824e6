#include "route/FlightTime.h"
#include "support/WorkedRoutes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <span>
#include <string>

namespace {

std::string WithSeparator(std::string text, std::string_view separator)
{
    const auto point = text.find('.');
    if (point != std::string::npos)
        text.replace(point, 1, separator);
    return text;
}

void ExpectRoutes(std::span<const Flight> cases, std::string_view separator)
{
    for (const Flight& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.fromX << ", " << c.fromZ << ") -> (" << c.toX << ", " << c.toZ
                                        << "), separator \"" << separator << "\"");
        const FlightTime result = ComputeFlightTime(c.fromX, c.fromZ, c.toX, c.toZ, separator);
        EXPECT_EQ(result.kilometresText, WithSeparator(c.kilometres, separator));
        EXPECT_EQ(result.milesText, WithSeparator(c.miles, separator));
        EXPECT_EQ(result.timeText, c.time);
        EXPECT_EQ(result.totalSecondsText, c.totalSeconds);
    }
}

TEST(ComputeFlightTime, WorkedRoutesWithPointAndComma)
{
    ExpectRoutes(kFlights, ".");
    ExpectRoutes(kFlights, ",");
}

TEST(ComputeFlightTime, HalfSecondTimesExposeEveryRoundingStep)
{
    for (const HalfSecond& h : kHalfSeconds) {
        const Flight both[] = {h.flight, h.across};
        ExpectRoutes(both, ".");
    }
}

TEST(FormatTwoDecimals, RoundsThe18DigitValueHalfUp)
{
    const struct {
        long double value;
        const char* text;
    } cases[] = {
        {0.0L, "0.00"},
        {0.125L, "0.13"},  // exact half: away from zero, not to even
        {2.675L, "2.68"},
        {1.005L, "1.01"},  // just below 1.005 in binary, 1.005 in 18 digits
        // One unit below 0.125 is 0.12499999999999999999...: its 18 digits
        // already read 0.125. Ten units below, they do not.
        {std::nextafter(0.125L, 0.0L), "0.13"},
        {0.125L - 1e-17L, "0.12"},
        {0.005L, "0.01"},
        {0.0049999L, "0.00"},
        {0.001L, "0.00"},
        {9.995L, "10.00"},
        {99999.995L, "100000.00"},
        {3000000.0L, "3000000.00"},
        {-1.005L, "-1.01"},
        {-0.001L, "0.00"},
        // Exactly halfway at the 18th digit: that step goes to even (.12),
        // only the step to hundredths goes away from zero.
        {1000000000000000.125L, "1000000000000000.12"},
        {1000000000000000.375L, "1000000000000000.38"},
        // From 1e17 on, the 18 digits end left of the point.
        {123456789012345678.0L, "123456789012345678.00"},
        {1234567890123456789.0L, "1234567890123456790.00"},
        {1e20L, "100000000000000000000.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << static_cast<double>(c.value));
        EXPECT_EQ(FormatTwoDecimals(c.value, "."), c.text);
    }
    EXPECT_EQ(FormatTwoDecimals(1234.565L, ","), "1234,57");
    EXPECT_EQ(FormatTwoDecimals(1234.565L, "\xd9\xab"), "1234\xd9\xab"
                                                        "57");
}

// The same rule written a second way, on the C library's printing of long
// double; the portable build prints with MPFR instead.
std::string ReferenceTwoDecimals(long double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17Le", std::fabs(value));
    const int exponent = std::atoi(buffer + 20);
    if (exponent < -4)
        return "0.00";
    // Leading zeros take any carry; the first printed digit is worth
    // 10^exponent, so hundredths end at index 4 + exponent + 2.
    std::string digits = "0000";
    digits.push_back(buffer[0]);
    digits.append(buffer + 2, 17);
    const auto end = static_cast<std::size_t>(4 + exponent + 3);
    if (digits.size() <= end)
        digits.resize(end + 1, '0');
    const bool up = digits[end] >= '5';
    digits.resize(end);
    for (auto i = digits.size(); up && i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            break;
        }
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 3));
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    return std::string(value < 0 && !zero ? "-" : "") + digits.substr(0, digits.size() - 2) + "." +
           digits.substr(digits.size() - 2);
}

// The route arithmetic's values have a 64-bit significand: long double's
// own on x86, while on 64-bit ARM long double is a quad whose extra bits
// FormatTwoDecimals rounds away first. Walk in the route's units, then
// (or in long double's own where it has no more bits than those).
long double ToExtended(long double value)
{
    if (std::numeric_limits<long double>::digits <= 64 || value == 0) {
        return value;
    }
    int exponent = 0;
    const long double fraction = std::frexp(value, &exponent);
    return std::ldexp(std::rint(std::ldexp(fraction, 64)), exponent - 64);
}

long double NextExtended(long double value, long double toward)
{
    if (std::numeric_limits<long double>::digits <= 64 || value == 0) {
        return std::nextafter(value, toward);
    }
    int exponent = 0;
    const long double fraction = std::frexp(std::fabs(value), &exponent);
    const bool down = (toward < value) == (value > 0);
    // Below a power of two the units are half as large.
    const int unit = exponent - 64 - (down && fraction == 0.5L ? 1 : 0);
    return value + std::copysign(std::ldexp(1.0L, unit), toward - value);
}

// Values around every kind of half hundredth, from below a thousandth up to
// past 1e17, where all 18 digits lie left of the point.
TEST(FormatTwoDecimals, AgreesWithPrintingEighteenDigits)
{
    std::mt19937_64 random(20240601);
    std::uniform_int_distribution<long long> mantissa(0, 999999);
    for (int decade = -4; decade <= 18; ++decade) {
        for (int i = 0; i < 200; ++i) {
            const long double scale = std::pow(10.0L, decade);
            const long double base = mantissa(random) * scale / 1e6L;
            // Every other value sits on a half hundredth (x.xx5), the case where
            // the 18-digit step decides; then walk across it in binary.
            long double near = ToExtended(i % 2 == 0 ? base : std::floor(base * 100) / 100 + 0.005L);
            for (int step = 0; step < 16; ++step)
                near = NextExtended(near, 0.0L);
            for (int step = 0; step < 32; ++step) {
                SCOPED_TRACE(testing::Message() << "value " << static_cast<double>(near));
                ASSERT_EQ(FormatTwoDecimals(near, "."), ReferenceTwoDecimals(near));
                ASSERT_EQ(FormatTwoDecimals(-near, "."), ReferenceTwoDecimals(-near));
                near = NextExtended(near, 1e30L);
            }
        }
    }
}

}  // namespace
