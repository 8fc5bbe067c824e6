/*
 * Turns picks, typed coordinates and Compute requests into changes of the shared globals, and
 * returns what the window must show. PickCount is 1 between the two picks of a pair; the second
 * wraps it to 0 and raises RouteReady, which the next successful Compute lowers. Typing replaces a
 * coordinate without touching either.
 */
#include "route/Route.h"

#include "route/Heading.h"

ComputeButtonChange Route::StartUp()
{
    g_.PickCount = 0;
    g_.RouteReady = false;
    return ComputeButtonChange::Disable;
}

Picked Route::Pick(std::int32_t x, std::int32_t z)
{
    ++g_.PickCount;
    if (g_.PickCount == 1) {
        g_.FromPosX = x;
        g_.FromPosZ = z;
        return {RouteEnd::From, x, z, ComputeButtonChange::Unchanged};
    }
    g_.ToPosX = x;
    g_.ToPosZ = z;
    // Back to 0 so that the next pick starts a new pair, and because Compute refuses any other
    // count.
    g_.PickCount = 0;
    g_.RouteReady = true;
    return {RouteEnd::To, x, z, ComputeButtonChange::Enable};
}

ComputeButtonChange Route::Clear()
{
    g_.ToPosX = 0;
    g_.ToPosZ = 0;
    g_.FromPosX = 0;
    g_.FromPosZ = 0;
    g_.PickCount = 0;
    g_.RouteReady = false;
    return ComputeButtonChange::Disable;
}

std::int32_t& Route::Variable(Coordinate coordinate)
{
    switch (coordinate) {
    case Coordinate::FromX:
        return g_.FromPosX;
    case Coordinate::FromZ:
        return g_.FromPosZ;
    case Coordinate::ToX:
        return g_.ToPosX;
    case Coordinate::ToZ:
        break;
    }
    // ToZ lands here, so every path returns a reference.
    return g_.ToPosZ;
}

TypedPositionStatus Route::Type(Coordinate coordinate, std::string_view text)
{
    const TypedPosition typed = CheckTypedPosition(text);
    if (typed.status == TypedPositionStatus::Ok) {
        Variable(coordinate) = typed.value;
    }
    return typed.status;
}

Computed Route::Compute(std::string_view decimalSeparator)
{
    // Half a route: even a button left enabled by an earlier route does nothing.
    if (g_.PickCount != 0)
        return {};

    // Every 32-bit integer is exact in a double, so nothing is rounded before the route
    // arithmetic.
    const double fromX = g_.FromPosX, fromZ = g_.FromPosZ;
    const double toX = g_.ToPosX, toZ = g_.ToPosZ;
    Computed result;
    // One heading per completed pair: afterwards Compute only refreshes the
    // distance and time, which typed positions may have changed.
    if (g_.RouteReady) {
        const HeadingResult heading = ComputeHeading(fromX, fromZ, toX, toZ);
        if (!heading.degrees) {
            result.error = heading.error;
            return result;
        }
        result.heading = heading.degrees;
    }
    // A failed heading has already returned, leaving the route ready.
    g_.RouteReady = false;
    result.flightTime = ComputeFlightTime(fromX, fromZ, toX, toZ, decimalSeparator);
    return result;
}
