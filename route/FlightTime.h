#pragma once

#include <string>
#include <string_view>

// The texts the route window shows for the straight-line distance between
// two map points and a flight at 250 mph over it.
struct FlightTime {
    std::string kilometresText;  // "402.34"
    std::string milesText;  // "250.00"
    std::string timeText;  // "0 hr. 59 min. 60 sec."
    std::string totalSecondsText;  // "3600"
};

FlightTime ComputeFlightTime(double fromX, double fromZ, double toX, double toZ,
                             std::string_view decimalSeparator = ".");

// Fixed-point text with two decimals. The value is first rounded to 18
// significant digits, then to hundredths with halves going away from zero, so
// 1.005 (not exact in binary) shows "1.01" and 0.125 shows "0.13".
// A value that rounds to zero shows "0.00" without a minus sign. The value
// is taken to the route arithmetic's 64-bit significand first (a no-op where
// long double is the x87 type), and must be finite.
std::string FormatTwoDecimals(long double value, std::string_view decimalSeparator);
