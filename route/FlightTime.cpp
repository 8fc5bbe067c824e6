/*
 * Runs the shared route templates under a precision guard that is held until the texts are built.
 */
#include "route/FlightTime.h"

#include "route/Extended.h"
#include "route/RouteSteps.h"

std::string FormatTwoDecimals(long double value, std::string_view decimalSeparator)
{
    // Declared first so that it outlives every rounding step in the return expression.
    const Arithmetic::Precision precision(value);
    return FormatTwoDecimalsWith<Arithmetic>(Arithmetic::FromLongDouble(value), decimalSeparator);
}

FlightTime ComputeFlightTime(double fromX, double fromZ, double toX, double toZ, std::string_view decimalSeparator)
{
    const Arithmetic::Precision precision(fromX, fromZ, toX, toZ);
    return ComputeFlightTimeWith<Arithmetic>(fromX, fromZ, toX, toZ, decimalSeparator);
}
