/*
 * Runs the shared step templates on the chosen Arithmetic, with its Precision object held around
 * each call.
 */
#include "route/flight_time.h"

#include "route/extended.h"
#include "route/route_steps.h"

namespace talvane::route {

std::string FormatTwoDecimals(long double value, std::string_view decimalSeparator)
{
    const Arithmetic::Precision precision(value);
    return steps::FormatTwoDecimals<Arithmetic>(Arithmetic::FromLongDouble(value), decimalSeparator);
}

FlightTime ComputeFlightTime(double fromX, double fromZ, double toX, double toZ, std::string_view decimalSeparator)
{
    // Named so that it lives until the return value is built, texts included; a temporary would
    // end at this line.
    const Arithmetic::Precision precision(fromX, fromZ, toX, toZ);
    return steps::ComputeFlightTime<Arithmetic>(fromX, fromZ, toX, toZ, decimalSeparator);
}

}  // namespace talvane::route
