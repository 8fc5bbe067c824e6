#include "route/heading.h"

#include <gtest/gtest.h>

#include <limits>

#include "route/worked_routes.h"

namespace talvane::route {
namespace {

using worked::ExpectHeadings;

TEST(ComputeHeading, WorkedRoutesFromOneCentre) {
  ExpectHeadings(worked::kCentreX, worked::kCentreZ, worked::kHeadings);
}

TEST(ComputeHeading, DiagonalsDependOnTheCosineNarrowedToDouble) {
  ExpectHeadings(worked::kCentreX, worked::kCentreZ,
                 worked::kNarrowedDiagonals);
}

TEST(ComputeHeading, NoDirectionGivesTheFloatingPointError) {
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
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.fromX << ", " << c.fromZ
                                    << ") -> (" << c.toX << ", " << c.toZ
                                    << ")");
    const HeadingResult result =
        ComputeHeading(c.fromX, c.fromZ, c.toX, c.toZ);
    EXPECT_FALSE(result.degrees.has_value());
    EXPECT_EQ(result.error, "Invalid floating point operation");
  }
}

}  // namespace
}  // namespace talvane::route
