#pragma once
// Whether two programs read the same place tables. The route state is left
// out: it is meant to change while the tables stay as read.
#include "places/Globals.h"

inline bool SameTables(const Globals& a, const Globals& b)
{
    return a.Bridges == b.Bridges && a.BridgeCount == b.BridgeCount && a.Airfields == b.Airfields &&
           a.AirfieldCount == b.AirfieldCount && a.Cities == b.Cities && a.CityCount == b.CityCount;
}
