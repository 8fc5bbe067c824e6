#pragma once
// The three place files, read from Globals::DataDir into the place tables.
// Each throws LoadError on the first failure and leaves in its table what it
// had stored by then.
#include "places/Globals.h"

#include <cstddef>
#include <string>

inline constexpr const char* kBridgeFile = "BridName.Txt";
inline constexpr const char* kAirfieldFile = "Airfields.txt";
inline constexpr const char* kTownFile = "Towns.Txt";
inline constexpr const char* kTownEndMarker = "XXXX";
// The map picture, the fourth file of the data folder (read by the map window).
inline constexpr const char* kMapFile = "ColorMap.bmp";

// The largest place file taken from a player's hands when it is not read
// from the data folder (the page reads what it is given in memory): a list
// at the tables' capacity, however long its remark lines, is a few kB, so
// anything this large is no place list and is refused before it is read.
inline constexpr std::size_t kMaxPlaceFileBytes = std::size_t(1) << 20;

// What the main window's creation reads: the bridge and airfield tables
// zeroed, DataDir set to `dataDir`, then the bridges, the airfields and the
// towns, in that order. The first failure ends it with its LoadError, and
// what was read before it stays.
void LoadPlaceTables(Globals& g, const std::string& dataDir);

void LoadBridges(Globals& g);
void LoadAirfields(Globals& g);
void LoadCities(Globals& g);
