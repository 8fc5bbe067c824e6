#pragma once
// The worked routes, with the figures a player reads for each: checked as
// they are by the heading and flight-time tests, and again with the FPU left
// in a state that would change them.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "route/flight_time.h"
#include "route/heading.h"

namespace talvane::route::worked {

struct HeadingCase {
  double toX;
  double toZ;
  int degrees;
};

// From one centre: every quadrant, the axes, truncation instead of rounding
// (179, 224, 269) and the north quirk: 0 approached from the east side, 360
// from the west.
inline constexpr double kCentreX = 100000, kCentreZ = 100000;
inline constexpr HeadingCase kHeadings[] = {
    {100000, 101000, 0},  {101000, 101000, 45}, {101000, 100000, 90},
    {101000, 99000, 135}, {100000, 99000, 179}, {99000, 99000, 224},
    {99000, 100000, 269}, {99000, 101000, 316}, {100003, 100003, 46},
    {103000, 104000, 37}, {103000, 96000, 143}, {97000, 96000, 216},
    {97000, 104000, 324}, {99999, 200000, 360}, {100001, 200000, 1},
    {99999, 0, 180},      {0, 100001, 271}};

// Diagonals from the same centre whose degree flips if the cosine is kept
// in extended precision instead of being narrowed to double before the
// arctangent.
inline constexpr HeadingCase kNarrowedDiagonals[] = {
    {101417, 101417, 45}, {101337, 98663, 135}, {100878, 99122, 135}};

inline void ExpectHeadings(double fromX, double fromZ,
                           std::span<const HeadingCase> cases) {
  for (const HeadingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "to (" << c.toX << ", " << c.toZ << ")");
    const HeadingResult result = ComputeHeading(fromX, fromZ, c.toX, c.toZ);
    ASSERT_TRUE(result.degrees.has_value()) << result.error;
    EXPECT_EQ(*result.degrees, c.degrees);
    EXPECT_TRUE(result.error.empty());
  }
}

struct RouteCase {
  double fromX, fromZ, toX, toZ;
  const char* kilometres;  // with '.' standing for the separator
  const char* miles;
  const char* time;
  const char* totalSeconds;
};

// 402336 m is 250 miles, 3599.99 s: the seconds round up to "60 sec." while
// the total still reads 3600. 125 m and 1005 m put the kilometres on a half
// hundredth.
inline constexpr RouteCase kRoutes[] = {
    {100000, 100000, 103000, 104000, "5.00", "3.11", "0 hr. 0 min. 45 sec.",
     "45"},
    {100000, 100000, 160000, 180000, "100.00", "62.14",
     "0 hr. 14 min. 55 sec.", "895"},
    {0, 0, 300000, 400000, "500.00", "310.68", "1 hr. 14 min. 34 sec.",
     "4474"},
    {0, 0, 402336, 0, "402.34", "250.00", "0 hr. 59 min. 60 sec.", "3600"},
    {0, 0, 402400, 0, "402.40", "250.04", "1 hr. 0 min. 1 sec.", "3601"},
    {0, 0, 125, 0, "0.13", "0.08", "0 hr. 0 min. 1 sec.", "1"},
    {0, 0, 1005, 0, "1.01", "0.62", "0 hr. 0 min. 9 sec.", "9"},
    {0, 0, 1, 0, "0.00", "0.00", "0 hr. 0 min. 0 sec.", "0"},
    {100000, 100000, 100000, 100000, "0.00", "0.00", "0 hr. 0 min. 0 sec.",
     "0"},
};

inline std::string WithSeparator(std::string text, std::string_view separator) {
  const auto point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, separator);
  return text;
}

inline void ExpectRoutes(std::span<const RouteCase> cases,
                         std::string_view separator) {
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "(" << c.fromX << ", " << c.fromZ << ") -> (" << c.toX
                 << ", " << c.toZ << "), separator \"" << separator << "\"");
    const FlightTime result =
        ComputeFlightTime(c.fromX, c.fromZ, c.toX, c.toZ, separator);
    EXPECT_EQ(result.kilometresText, WithSeparator(c.kilometres, separator));
    EXPECT_EQ(result.milesText, WithSeparator(c.miles, separator));
    EXPECT_EQ(result.timeText, c.time);
    EXPECT_EQ(result.totalSecondsText, c.totalSeconds);
  }
}

}  // namespace talvane::route::worked
