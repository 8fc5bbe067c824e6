/*
 * Runs the shared heading steps on the chosen Arithmetic, with its Precision object held until
 * they return.
 */
#include "route/heading.h"

#include "route/extended.h"
#include "route/route_steps.h"

namespace talvane::route {

HeadingResult ComputeHeading(double fromX, double fromZ, double toX, double toZ)
{
    const Arithmetic::Precision precision(fromX, fromZ, toX, toZ);
    return steps::ComputeHeading<Arithmetic>(fromX, fromZ, toX, toZ);
}

}  // namespace talvane::route
