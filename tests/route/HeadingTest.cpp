/*
 * Checks both outcomes of ComputeHeading: a route with a direction must give the exact whole
 * degree and an empty error, and one without must give no degrees and a fixed error text. The
 * expected headings come from shared tables whose routes all start at the same centre.
 */
#include "route/Heading.h"
#include "support/WorkedRoutes.h"

#include <gtest/gtest.h>

#include <limits>
#include <span>

namespace {

void ExpectHeadings(std::span<const Heading> rows)
{
    for (const Heading& c : rows) {
        SCOPED_TRACE(testing::Message() << "to (" << c.toX << ", " << c.toZ << ")");
        const HeadingResult result = ComputeHeading(kCentreX, kCentreZ, c.toX, c.toZ);
        // ASSERT leaves the function on failure, because the next line would dereference an empty
        // optional.
        ASSERT_TRUE(result.degrees.has_value()) << result.error;
        EXPECT_EQ(*result.degrees, c.degrees);
        EXPECT_TRUE(result.error.empty());
    }
}

TEST(ComputeHeading, WorkedRoutesFromOneCentre) { ExpectHeadings(kHeadings); }

TEST(ComputeHeading, DiagonalsDependOnTheCosineNarrowedToDouble) { ExpectHeadings(kNarrowedDiagonals); }

TEST(ComputeHeading, NoDirectionGivesTheFloatingPointError)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // The first three rows start and end at one point; the others bring in NaN or infinity, the
    // last at both ends of x, where the difference is NaN.
    const struct {
        double fromX, fromZ, toX, toZ;
    } cases[] = {
        {100000, 100000, 100000, 100000},
        {0, 0, 0, 0},
        {12.5, -7.25, 12.5, -7.25},
        {kNaN, 0, 100, 100},
        {0, 0, kInf, 100},
        {kInf, 0, kInf, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.fromX << ", " << c.fromZ << ") -> (" << c.toX << ", " << c.toZ
                                        << ")");
        const HeadingResult result = ComputeHeading(c.fromX, c.fromZ, c.toX, c.toZ);
        EXPECT_FALSE(result.degrees.has_value());
        EXPECT_EQ(result.error, "Invalid floating point operation");
    }
}

}  // namespace
