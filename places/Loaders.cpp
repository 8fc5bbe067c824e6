#include "places/Loaders.h"

#include "fileaccess/FileAccess.h"
#include "places/LoadError.h"
#include "places/MapCoords.h"
#include "places/PlaceReader.h"

// A file that holds more places than its table, or a bridge number the table
// has no record for, is refused with a message that says what to fix: a
// silently shortened list would be worse for someone editing these files.

void LoadPlaceTables(Globals& g, const std::string& dataDir)
{
    g.Bridges.fill(TBridgeRec{});
    g.BridgeCount = 0;
    g.Airfields.fill(TAirfieldRec{});
    g.AirfieldCount = 0;
    g.DataDir = dataDir;
    LoadBridges(g);
    LoadAirfields(g);
    LoadCities(g);
}

void LoadBridges(Globals& g)
{
    PlaceReader in(JoinPath(g.DataDir, kBridgeFile));
    while (!in.AtEnd()) {
        if (in.OnlyBlanksLeft())
            break;
        const int32_t number = in.ReadNumber();
        if (number < 1 || number > BridgeCapacity)
            throw LoadError(std::string("Bridge number ") + std::to_string(number) + " in " + kBridgeFile +
                            " is outside 1 to " + std::to_string(BridgeCapacity));
        g.BridgeCount = number;
        TBridgeRec& rec = g.Bridges[static_cast<std::size_t>(number - 1)];
        rec.Name = in.ReadText(BridgeNameMax);
        rec.X = in.ReadNumber();
        rec.Z = in.ReadNumber();
        in.SkipLine();
    }
}

void LoadAirfields(Globals& g)
{
    PlaceReader in(JoinPath(g.DataDir, kAirfieldFile));
    in.SkipLine();  // header
    while (!in.AtEnd()) {
        if (in.OnlyBlanksLeft())
            break;
        if (g.AirfieldCount >= AirfieldCapacity)
            throw LoadError(std::string(kAirfieldFile) + " lists more than " + std::to_string(AirfieldCapacity) +
                            " airfields");
        // Held aside so that a group that fails half-way leaves no trace.
        TAirfieldRec rec;
        rec.Name = in.ReadText(AirfieldNameMax);
        rec.Side = in.ReadText(AirfieldSideMax);
        rec.X = in.ReadNumber();
        rec.MapX = GameToMap(rec.X, 0).Column;
        rec.Z = in.ReadNumber();
        rec.MapY = GameToMap(0, rec.Z).Row;
        in.SkipLine();
        in.SkipLine();
        g.Airfields[static_cast<std::size_t>(g.AirfieldCount)] = rec;
        ++g.AirfieldCount;
    }
}

void LoadCities(Globals& g)
{
    PlaceReader in(JoinPath(g.DataDir, kTownFile));
    while (!in.AtEnd()) {
        if (in.OnlyBlanksLeft())
            break;
        // The marker is shorter than the limit, so a cut name is never taken for it.
        const std::string name = in.ReadText(CityNameMax);
        if (name == kTownEndMarker)
            break;
        if (g.CityCount >= CityCapacity)
            throw LoadError(std::string(kTownFile) + " lists more than " + std::to_string(CityCapacity) +
                            " towns before " + kTownEndMarker);
        ++g.CityCount;
        TCityRec& rec = g.Cities[static_cast<std::size_t>(g.CityCount - 1)];
        rec.Name = name;
        rec.X = in.ReadNumber();
        rec.Z = in.ReadNumber();
    }
}
