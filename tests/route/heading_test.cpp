#include "route/heading.h"

#include <gtest/gtest.h>

#include <limits>

namespace talvane::route {
namespace {

struct HeadingCase {
  double toX;
  double toZ;
  int degrees;
};

void ExpectHeadings(double fromX, double fromZ,
                    std::initializer_list<HeadingCase> cases) {
  for (const HeadingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "to (" << c.toX << ", " << c.toZ << ")");
    const HeadingResult result = ComputeHeading(fromX, fromZ, c.toX, c.toZ);
    ASSERT_TRUE(result.degrees.has_value()) << result.error;
    EXPECT_EQ(*result.degrees, c.degrees);
    EXPECT_TRUE(result.error.empty());
  }
}

// Every quadrant, the axes, truncation instead of rounding (179, 224, 269)
// and the north quirk: 0 approached from the east side, 360 from the west.
TEST(ComputeHeading, WorkedRoutesFromOneCentre) {
  ExpectHeadings(100000, 100000,
                 {{100000, 101000, 0},   {101000, 101000, 45},
                  {101000, 100000, 90},  {101000, 99000, 135},
                  {100000, 99000, 179},  {99000, 99000, 224},
                  {99000, 100000, 269},  {99000, 101000, 316},
                  {100003, 100003, 46},  {103000, 104000, 37},
                  {103000, 96000, 143},  {97000, 96000, 216},
                  {97000, 104000, 324},  {99999, 200000, 360},
                  {100001, 200000, 1},   {99999, 0, 180},
                  {0, 100001, 271}});
}

// Diagonals whose degree flips if the cosine is kept in extended precision
// instead of being narrowed to double before the arctangent.
TEST(ComputeHeading, DiagonalsDependOnTheCosineNarrowedToDouble) {
  ExpectHeadings(100000, 100000,
                 {{101417, 101417, 45}, {101337, 98663, 135},
                  {100878, 99122, 135}});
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
