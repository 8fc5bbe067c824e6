#pragma once

// Both implementations of the route arithmetic side by side in one program,
// for the agreement test and its long run (scripts/compare-arithmetic.sh).

#include <string>

// Everything the main window shows of one route.
struct RouteTexts {
    std::string heading;  // the degrees, or the error text
    std::string kilometres;
    std::string miles;
    std::string time;
    std::string totalSeconds;

    bool operator==(const RouteTexts&) const = default;
};

RouteTexts WithX87(double fromX, double fromZ, double toX, double toZ);
RouteTexts WithMpfr(double fromX, double fromZ, double toX, double toZ);

// Whether the two arc tangents of this route's heading differ at 64 bits
// (x87 FPATAN is not always correctly rounded; MPFR's atan2 is), and
// whether they still do after both are stored as double. Neither need show
// in a text, but they are where the two paths can part.
struct ArcTangentDifference {
    bool extended = false;
    bool stored = false;
};
ArcTangentDifference CompareArcTangents(double fromX, double fromZ, double toX, double toZ);

// A value's 18 significant digits as each arithmetic prints them, the step
// from which the kilometres and miles are rounded to hundredths.
std::string EighteenDigitsWithX87(long double value);
std::string EighteenDigitsWithMpfr(long double value);
