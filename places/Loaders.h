#pragma once
// The three place files, read from Globals::DataDir into the place tables.
// Each throws LoadError on the first failure and leaves in its table what it
// had stored by then.
#include "places/Globals.h"

#include <string>

inline constexpr const char* kBridgeFile = "BridName.Txt";
inline constexpr const char* kAirfieldFile = "Airfields.txt";
inline constexpr const char* kTownFile = "Towns.Txt";
inline constexpr const char* kTownEndMarker = "XXXX";

// What the main window's creation reads: the bridge and airfield tables
// zeroed, DataDir set to `dataDir`, then the bridges, the airfields and the
// towns, in that order. The first failure ends it with its LoadError, and
// what was read before it stays.
void LoadPlaceTables(Globals& g, const std::string& dataDir);

void LoadBridges(Globals& g);
void LoadAirfields(Globals& g);
void LoadCities(Globals& g);
