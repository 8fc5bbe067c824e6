/*
 * Writes picks alternately to From and To in the shared Globals, using PickCount to tell the ends
 * apart.
 */
#include "route/pick.h"

PickedEnd ApplyPick(Globals& g, int32_t x, int32_t z)
{
    ++g.PickCount;
    if (g.PickCount == 1) {
        g.FromPosX = x;
        g.FromPosZ = z;
        return PickedEnd::From;
    }
    g.ToPosX = x;
    g.ToPosZ = z;
    // The next pick starts a new pair.
    g.PickCount = 0;
    g.RouteReady = true;
    return PickedEnd::To;
}

void ClearRoute(Globals& g)
{
    g.ToPosX = 0;
    g.ToPosZ = 0;
    g.FromPosX = 0;
    g.FromPosZ = 0;
    g.PickCount = 0;
    g.RouteReady = false;
}
