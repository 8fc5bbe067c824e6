#pragma once
// The worked routes: every figure players have seen, to the last digit. The
// computations, the window, both arithmetics and any change of the x87
// control word are held against this one table.

// Headings from one centre: every quadrant, the axes, truncation instead of
// rounding (179, 224, 269) and the north quirk: 0 approached from the east
// side, 360 from the west.
inline constexpr double kCentreX = 100000;
inline constexpr double kCentreZ = 100000;

struct Heading {
    double toX;
    double toZ;
    int degrees;
};

inline constexpr Heading kHeadings[] = {
    {100000, 101000, 0},  {101000, 101000, 45}, {101000, 100000, 90}, {101000, 99000, 135}, {100000, 99000, 179},
    {99000, 99000, 224},  {99000, 100000, 269}, {99000, 101000, 316}, {100003, 100003, 46}, {103000, 104000, 37},
    {103000, 96000, 143}, {97000, 96000, 216},  {97000, 104000, 324}, {99999, 200000, 360}, {100001, 200000, 1},
    {99999, 0, 180},      {0, 100001, 271},
};

// Diagonals whose degree flips if the cosine is kept in extended precision
// instead of being narrowed to double before the arc tangent.
inline constexpr Heading kNarrowedDiagonals[] = {
    {101417, 101417, 45},
    {101337, 98663, 135},
    {100878, 99122, 135},
};

struct Flight {
    double fromX, fromZ, toX, toZ;
    const char* kilometres;  // '.' stands for the user's decimal separator
    const char* miles;
    const char* time;
    const char* totalSeconds;
};

// 402336 m is 250 miles, 3599.99 s: the seconds round up to "60 sec." while
// the total still reads 3600. 125 m and 1005 m put the kilometres on a half
// hundredth. The last route has no length, and so no heading.
inline constexpr Flight kFlights[] = {
    {100000, 100000, 103000, 104000, "5.00", "3.11", "0 hr. 0 min. 45 sec.", "45"},
    {100000, 100000, 160000, 180000, "100.00", "62.14", "0 hr. 14 min. 55 sec.", "895"},
    {0, 0, 300000, 400000, "500.00", "310.68", "1 hr. 14 min. 34 sec.", "4474"},
    {0, 0, 402336, 0, "402.34", "250.00", "0 hr. 59 min. 60 sec.", "3600"},
    {0, 0, 402400, 0, "402.40", "250.04", "1 hr. 0 min. 1 sec.", "3601"},
    {0, 0, 125, 0, "0.13", "0.08", "0 hr. 0 min. 1 sec.", "1"},
    {0, 0, 1005, 0, "1.01", "0.62", "0 hr. 0 min. 9 sec.", "9"},
    {0, 0, 1, 0, "0.00", "0.00", "0 hr. 0 min. 0 sec.", "0"},
    {100000, 100000, 100000, 100000, "0.00", "0.00", "0 hr. 0 min. 0 sec.", "0"},
};

// Points picked so that the flight time is exactly 140.5 s and 3277.5 s,
// each with a route a hair across the half (the nearest time the arithmetic
// reaches there), which shows the other second. Any slip upstream (a skipped
// narrowing to double, 3.28083 or 366.6667 as a double, 1100/3 for the speed)
// moves a time off its side of the half, and rounding the half away from
// zero instead of to even shows as well.
struct HalfSecond {
    Flight flight;
    Flight across;
};

inline constexpr HalfSecond kHalfSeconds[] = {
    {{0.0081873600643552584, 0.00651072418154493, 15629.441746029401, 1511.2761522763785, "15.70", "9.76",
      "0 hr. 2 min. 20 sec.", "140"},
     {0.0081873600643552584, 0.00651072418154493, 15629.441746029401, 1511.2761522763828, "15.70", "9.76",
      "0 hr. 2 min. 21 sec.", "141"}},
    {{0.0051691726138192815, 0.0063070536780925604, 66725.7852088051, 360165.74437602895, "366.29", "227.60",
      "0 hr. 54 min. 38 sec.", "3278"},
     {0.0051691726138192815, 0.0063070536780925604, 66725.785208805086, 360165.74437602895, "366.29", "227.60",
      "0 hr. 54 min. 37 sec.", "3277"}},
};
