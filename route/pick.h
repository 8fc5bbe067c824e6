#pragma once
// How a pick from any source (a place list, the map) moves the route on.
#include "places/Globals.h"

enum class PickedEnd { From, To };

// The first pick of a pair sets From; the second sets To and makes the route
// ready for a heading. Only the route state changes here; the caller shows it.
PickedEnd ApplyPick(Globals& g, int32_t x, int32_t z);

// Back to no route at all, as at start-up.
void ClearRoute(Globals& g);
