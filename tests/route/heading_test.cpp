/*
 * Checks ComputeHeading against worked rows that share one centre, then against point pairs that
 * have no direction. ExpectHeadings runs both tables of good rows and wants a degree with an empty
 * error. The last test wants the reverse, no degree and a fixed error text, so a result is
 * expected to fill just one of the two.
 */
#include "route/heading.h"
#include "support/worked_routes.h"

#include <gtest/gtest.h>

#include <limits>
#include <span>

namespace talvane::route {
namespace {

void ExpectHeadings(std::span<const worked::Heading> rows)
{
    for (const worked::Heading& c : rows) {
        SCOPED_TRACE(testing::Message() << "to (" << c.toX << ", " << c.toZ << ")");
        const HeadingResult result = ComputeHeading(worked::kCentreX, worked::kCentreZ, c.toX, c.toZ);
        // Leaves the helper at the first row without a degree, so the dereference below never
        // meets an empty optional.
        ASSERT_TRUE(result.degrees.has_value()) << result.error;
        EXPECT_EQ(*result.degrees, c.degrees);
        EXPECT_TRUE(result.error.empty());
    }
}

TEST(ComputeHeading, WorkedRoutesFromOneCentre) { ExpectHeadings(worked::kHeadings); }

TEST(ComputeHeading, DiagonalsDependOnTheCosineNarrowedToDouble) { ExpectHeadings(worked::kNarrowedDiagonals); }

TEST(ComputeHeading, NoDirectionGivesTheFloatingPointError)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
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
    // In the last row both x values are infinite, and their difference is NaN.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.fromX << ", " << c.fromZ << ") -> (" << c.toX << ", " << c.toZ
                                        << ")");
        const HeadingResult result = ComputeHeading(c.fromX, c.fromZ, c.toX, c.toZ);
        EXPECT_FALSE(result.degrees.has_value());
        EXPECT_EQ(result.error, "Invalid floating point operation");
    }
}

}  // namespace
}  // namespace talvane::route
