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

std::string DataFilePath(const std::string& dataDir, const std::string& fileName);
// The working directory, as the data directory is captured at start-up.
std::string CurrentDataDir();

void LoadBridges(Globals& g);
void LoadAirfields(Globals& g);
void LoadCities(Globals& g);
