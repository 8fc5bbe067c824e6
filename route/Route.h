#pragma once
// The route between two picked places, as one state machine: picks, Clear,
// typed coordinates and what Compute does in each state. It keeps its state
// in Globals, which the two windows share, and is the only code that writes
// it; each call returns what the window must show, so the windows only turn
// events into calls and results into text.
//
//   state        PickCount  RouteReady  Compute    reached by
//   Empty            0        false     disabled   start-up, Clear
//   From chosen      1        as was    as was     a pick in another state
//   Ready            0        true      enabled    a pick in From chosen
//   Computed         0        false     enabled    Compute in Ready
#include "places/Globals.h"
#include "route/FlightTime.h"
#include "route/TypedPosition.h"

#include <cstdint>
#include <optional>
#include <string_view>

enum class RouteEnd { From, To };
enum class Coordinate { FromX, FromZ, ToX, ToZ };

// Whether the Compute button changes. Most events leave it as it is, which
// matters after a start-up cut short by a bad place file: the button then
// stays enabled as laid out until the first Clear.
enum class ComputeButtonChange { Unchanged, Enable, Disable };

struct Picked {
    RouteEnd end;  // the end whose name and position fields show the pick
    std::int32_t x = 0;
    std::int32_t z = 0;
    ComputeButtonChange compute = ComputeButtonChange::Unchanged;
};

struct Computed {
    // Empty when Compute did nothing: half a route, or the heading failed.
    std::optional<FlightTime> flightTime;
    // Set only when the heading was worked out anew; otherwise the compass
    // and the label keep the last one.
    std::optional<int> heading;
    // The failure that ended Compute before anything was shown (both ends at
    // one place); the route stays ready, so the next Compute fails alike.
    std::string_view error;
};

class Route {
public:
    explicit Route(Globals& globals) : g_(globals) {}

    // The reset at the end of a normal start-up; the positions stay as they
    // are (zero at program start).
    ComputeButtonChange StartUp();

    // The next end of the route at (x, z): From on the first pick of a pair,
    // To on the second, which makes the route ready for a heading.
    Picked Pick(std::int32_t x, std::int32_t z);

    // No route at all: positions zero, no pick made. The window also empties
    // the route's fields and the heading and turns the compass back to 0.
    ComputeButtonChange Clear();

    // A coordinate typed into its field and left. Only Ok writes it; nothing
    // else of the route changes, whatever the text.
    TypedPositionStatus Type(Coordinate coordinate, std::string_view text);

    // Heading (while the route is ready), distance and flight time from the
    // current positions, picked or typed.
    Computed Compute(std::string_view decimalSeparator);

private:
    std::int32_t& Variable(Coordinate coordinate);

    Globals& g_;
};
