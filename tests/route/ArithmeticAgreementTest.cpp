// The x87 and the MPFR route arithmetic must show the same texts for every
// route: heading (or its error), kilometres, miles, time and total. The two
// can part only where the x87's arc tangent is not correctly rounded, so the
// routes below aim at the places where one unit in the last place would
// show: exact compass points, diagonals, half seconds and half hundredths.
//
// TALVANE_AGREEMENT_ROUTES sets the number of random routes per range
// (scripts/compare-arithmetic.sh runs millions); TALVANE_AGREEMENT_SEED
// changes them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <span>
#include <string>

#include "Crosscheck.h"
#include "support/WorkedRoutes.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr long kDefaultRandomRoutes = 30000;
#else
constexpr long kDefaultRandomRoutes = 150000;
#endif

long EnvOr(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atol(text) : fallback;
}

// The map picture spans 1149 x 741 pixels of 202.29268 x 200.2 units.
constexpr std::int32_t kMapWidth = 232435;
constexpr std::int32_t kMapHeight = 148349;

class Comparison {
public:
    void Route(double fromX, double fromZ, double toX, double toZ)
    {
        ++routes_;
        const RouteTexts x87 = WithX87(fromX, fromZ, toX, toZ);
        const RouteTexts mpfr = WithMpfr(fromX, fromZ, toX, toZ);
        const ArcTangentDifference arc = CompareArcTangents(fromX, fromZ, toX, toZ);
        extendedArcDifferences_ += arc.extended;
        storedArcDifferences_ += arc.stored;
        if (x87 == mpfr)
            return;
        if (++differences_ > 20)
            return;  // enough to see the pattern
        ADD_FAILURE() << "(" << fromX << ", " << fromZ << ") -> (" << toX << ", " << toZ << ")\n  x87:  " << Show(x87)
                      << "\n  MPFR: " << Show(mpfr);
    }

    void Report(const char* what) const
    {
        std::printf("%s: %ld routes, %ld with another text, arc tangents differing at "
                    "64 bits in %ld, still after narrowing to double in %ld\n",
                    what, routes_, differences_, extendedArcDifferences_, storedArcDifferences_);
        EXPECT_EQ(differences_, 0) << what;
    }

private:
    static std::string Show(const RouteTexts& t)
    {
        return t.heading + " | " + t.kilometres + " | " + t.miles + " | " + t.time + " | " + t.totalSeconds;
    }

    long routes_ = 0;
    long differences_ = 0;
    long extendedArcDifferences_ = 0;
    long storedArcDifferences_ = 0;
};

std::uint64_t Seed() { return static_cast<std::uint64_t>(EnvOr("TALVANE_AGREEMENT_SEED", 1212)); }

// The 18 digits themselves, where the layout has its edges: zero of either
// sign, one- to four-digit exponents of either sign, a rounding that
// carries into a new leading digit, ties, and the x87's extremes.
TEST(ArithmeticAgreement, EighteenDigitsLaidOutAlike)
{
    const long double values[] = {
        0.0L,
        -0.0L,
        1.0L,
        -1.0L,
        0.5L,
        9.5L,
        1234.5678L,
        -0.00123L,
        1e-5L,
        3.0e9L,
        9.999999999999999999e2L,
        9.9999999999999999949e-3L,
        1.000000000000000005L,
        2.5e100L,
        -7.25e-100L,
        123456789012345678.5L,
        std::numeric_limits<long double>::max(),
        std::numeric_limits<long double>::min(),
        std::numeric_limits<long double>::denorm_min(),
        1.0L / 3,
        -2.0L / 3,
    };
    for (const long double value : values)
        EXPECT_EQ(EighteenDigitsWithMpfr(value), EighteenDigitsWithX87(value)) << static_cast<double>(value);
}

TEST(ArithmeticAgreement, WorkedRoutes)
{
    Comparison comparison;
    for (const std::span<const Heading> rows :
         {std::span<const Heading>(kHeadings), std::span<const Heading>(kNarrowedDiagonals)})
        for (const Heading& to : rows)
            comparison.Route(kCentreX, kCentreZ, to.toX, to.toZ);
    comparison.Route(kCentreX, kCentreZ, kCentreX, kCentreZ);
    for (const Flight& r : kFlights)
        comparison.Route(r.fromX, r.fromZ, r.toX, r.toZ);
    for (const HalfSecond& h : kHalfSeconds) {
        for (const Flight& r : {h.flight, h.across})
            comparison.Route(r.fromX, r.fromZ, r.toX, r.toZ);
    }
    comparison.Report("worked routes");
}

// Routes between random points drawn from one range for X and one for Z.
void CompareRandomRoutes(std::uint64_t seed, std::int32_t xLow, std::int32_t xHigh, std::int32_t zLow,
                         std::int32_t zHigh, const char* what)
{
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::int32_t> x(xLow, xHigh);
    std::uniform_int_distribution<std::int32_t> z(zLow, zHigh);
    Comparison comparison;
    const long count = EnvOr("TALVANE_AGREEMENT_ROUTES", kDefaultRandomRoutes);
    for (long i = 0; i < count; ++i) {
        comparison.Route(x(random), z(random), x(random), z(random));
    }
    comparison.Report(what);
}

TEST(ArithmeticAgreement, RandomRoutesOnTheMap)
{
    CompareRandomRoutes(Seed(), 0, kMapWidth, 0, kMapHeight, "random routes on the map");
}

TEST(ArithmeticAgreement, RandomRoutesOverThe32BitRange)
{
    CompareRandomRoutes(Seed() + 1, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, "random routes over the 32-bit range");
}

// Equal differences (the diagonals, where the degree hangs on how the root
// rounds), and points on an axis or one unit beside it (where the arc
// cosine is 0 or pi and the degree sits just below a whole number).
TEST(ArithmeticAgreement, DiagonalsAndAxes)
{
    std::mt19937_64 random(Seed() + 2);
    std::uniform_int_distribution<std::int32_t> origin(0, kMapWidth);
    const long count = EnvOr("TALVANE_AGREEMENT_ROUTES", kDefaultRandomRoutes);
    Comparison comparison;
    const int signs[][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (long i = 1; i <= count / 8; ++i) {
        // Every length up to a few thousand, then spread over the 32-bit range.
        const double length = i <= 5000 ? static_cast<double>(i)
                                        : std::floor(std::ldexp(1.0, 31) * (i - 5000) / static_cast<double>(count / 8));
        const double fromX = origin(random);
        const double fromZ = origin(random);
        for (const auto& s : signs) {
            comparison.Route(fromX, fromZ, fromX + s[0] * length, fromZ + s[1] * length);
        }
        for (const double off : {-1.0, 0.0, 1.0}) {
            for (const int sign : {1, -1}) {
                comparison.Route(fromX, fromZ, fromX + off, fromZ + sign * length);
                comparison.Route(fromX, fromZ, fromX + sign * length, fromZ + off);
            }
        }
    }
    comparison.Report("diagonals and axes");
}

// Routes whose time lies within a few thousandths of a half second (where
// the seconds round either way), and whose kilometres or miles lie near a
// half hundredth (where the 18-digit step decides the last digit).
TEST(ArithmeticAgreement, HalfSecondsAndHalfHundredths)
{
    std::mt19937_64 random(Seed() + 3);
    std::uniform_int_distribution<std::int32_t> spread(0, 2000);
    const long count = EnvOr("TALVANE_AGREEMENT_ROUTES", kDefaultRandomRoutes);
    Comparison comparison;
    constexpr double kMetresPerSecond = 366.6667 / 3.28083;
    constexpr double kMetresPerMile = 5280 / 3.28083;
    // A route of about this length: along an axis, and slanted with the
    // other leg chosen so that the sum of squares lands just around it.
    auto aroundLength = [&](double metres) {
        const double straight = std::round(metres);
        for (double d = -2; d <= 2; ++d) {
            comparison.Route(0, 0, straight + d, 0);
        }
        const double other = spread(random);
        if (other < metres) {
            const double leg = std::round(std::sqrt(metres * metres - other * other));
            for (double d = -1; d <= 1; ++d)
                comparison.Route(0, 0, leg + d, other);
        }
    };
    for (long i = 0; i < count / 24; ++i) {
        aroundLength((i + 0.5) * kMetresPerSecond);  // n + 0.5 seconds
        aroundLength(i * 10 + 5.0);  // x.xx5 km
        aroundLength((i + 0.5) / 100 * kMetresPerMile);  // x.xx5 miles
    }
    // Whole positions come no closer than a few hundredths of a second to a
    // half; lengths taken unit in the last place by unit around one do hit
    // it exactly, where ties to even and every earlier rounding decide.
    auto ulpByUlp = [&](long double metres) {
        double length = static_cast<double>(metres);
        for (int k = 0; k < 6; ++k)
            length = std::nextafter(length, 0.0);
        for (int k = 0; k < 13; ++k) {
            comparison.Route(0, 0, length, 0);
            comparison.Route(0.25, 0.5, 0.25, 0.5 - length);
            length = std::nextafter(length, HUGE_VAL);
        }
    };
    for (long i = 0; i < count / 200; ++i) {
        ulpByUlp((i + 0.5L) * 366.6667L / 3.28083L);  // n + 0.5 seconds
        ulpByUlp((i + 0.5L) * 5280 / 100 / 3.28083L);  // x.xx5 miles
    }
    comparison.Report("half seconds and half hundredths");
}

}  // namespace
