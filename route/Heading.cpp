/*
 * Computes a heading with the precision guard held from before the first subtraction until return.
 */
#include "route/Heading.h"

#include "route/Extended.h"
#include "route/RouteSteps.h"

HeadingResult ComputeHeading(double fromX, double fromZ, double toX, double toZ)
{
    const Arithmetic::Precision precision(fromX, fromZ, toX, toZ);
    return ComputeHeadingWith<Arithmetic>(fromX, fromZ, toX, toZ);
}
