// Real places of the Kormund map, as latitude/longitude in degrees, from
// which make_places writes the data files and make_map draws the towns.
// Positions are to a few hundred metres, which is finer than a map pixel.
#pragma once

#include "places/CityNames.h"

#include <array>
#include <cstddef>

struct TownSource {
    const char* name;  // spelled as the game spells it
    double lat;
    double lon;
};

struct TownPosition {
    double lat;
    double lon;
};

// Line i is the town kCityNames[i] (places/CityNames.h), in the order the
// game reads the town file in. The names are written there only, so that the
// program's city list and the sample data cannot disagree.
inline constexpr std::array<TownPosition, CityCapacity> kTownPositions{{
    {50.137, 4.826},  // 0
    {50.261, 4.912},  // 1
    {50.467, 4.867},  // 2
    {50.519, 5.239},  // 3
    {49.921, 5.380},  // 4
    {49.841, 5.435},  // 5
    {50.003, 5.719},  // 6
    {51.049, 5.227},  // 7
    {50.931, 5.338},  // 8
    {50.816, 5.186},  // 9
    {50.633, 5.567},  // 10
    {50.227, 5.344},  // 11
    {50.998, 5.869},  // 12
    {50.851, 5.691},  // 13
    {50.776, 6.084},  // 14
    {50.589, 5.863},  // 15
    {50.555, 6.240},  // 16
    {50.492, 5.864},  // 17
    {50.426, 6.028},  // 18
    {50.383, 5.689},  // 19
    {50.372, 5.871},  // 20
    {50.283, 6.127},  // 21
    {50.256, 5.731},  // 22
    {50.145, 5.565},  // 23
    {49.847, 6.104},  // 24
    {50.132, 5.790},  // 25
    {50.049, 6.131},  // 26
    {49.935, 6.208},  // 27
    {49.967, 6.527},  // 28
    {50.804, 6.492},  // 29
    {50.938, 6.960},  // 30
    {50.737, 7.098},  // 31
    {50.661, 6.787},  // 32
    {50.578, 7.230},  // 33
    {50.328, 7.222},  // 34
    {50.198, 6.830},  // 35
    {50.147, 7.167},  // 36
    {50.356, 7.594},  // 37
}};

inline constexpr std::array<TownSource, CityCapacity> kTowns = [] {
    std::array<TownSource, CityCapacity> towns{};
    for (std::size_t i = 0; i < towns.size(); ++i)
        towns[i] = {kCityNames[i], kTownPositions[i].lat, kTownPositions[i].lon};
    return towns;
}();

struct AirfieldSource {
    const char* name;  // at most 10 characters: the game's name field
    const char* side;  // "Allied" or "Axis"
    double lat;
    double lon;
    const char* fullName;
    const char* remark;
};

// Fields in use in the winter of 1944-45. Ophoven, Chievres and the Ruhr
// fields lie just outside the frame and are left out.
inline constexpr std::array<AirfieldSource, 12> kAirfields{{
    {"Florennes", "Allied", 50.243, 4.646, "Florennes-Juzaine", "A-78"},
    {"Le Culot", "Allied", 50.758, 4.768, "Le Culot (Beauvechain)", "A-89"},
    {"St.Trond", "Allied", 50.792, 5.201, "St. Trond (Brustem)", "A-92"},
    {"Bierset", "Allied", 50.637, 5.443, "Liege-Bierset", "A-93"},
    {"Asch", "Allied", 50.998, 5.588, "Asch (As)", "Y-29"},
    {"Maastricht", "Allied", 50.912, 5.770, "Maastricht (Beek)", "Y-44"},
    {"Norvenich", "Axis", 50.831, 6.658, "Norvenich", "Luftwaffe"},
    {"Butzweiler", "Axis", 50.983, 6.900, "Koln-Butzweilerhof", "Luftwaffe"},
    {"Ostheim", "Axis", 50.932, 7.053, "Koln-Ostheim", "Luftwaffe"},
    {"Wahn", "Axis", 50.866, 7.143, "Koln-Wahn", "Luftwaffe"},
    {"Hangelar", "Axis", 50.769, 7.163, "Bonn-Hangelar", "Luftwaffe"},
    {"Mendig", "Axis", 50.366, 7.315, "Mendig (Niedermendig)", "Luftwaffe"},
}};

struct BridgeSource {
    const char* name;  // at most 15 characters
    const char* river;
    double lat;
    double lon;
};

// Bridges that mattered in 1944-45, roughly upstream to downstream per river.
inline constexpr std::array<BridgeSource, 51> kBridges{{
    {"Givet", "Meuse", 50.138, 4.829},         {"Hastiere", "Meuse", 50.217, 4.828},
    {"Dinant", "Meuse", 50.261, 4.913},        {"Yvoir", "Meuse", 50.328, 4.879},
    {"Namur Jambes", "Meuse", 50.461, 4.871},  {"Andenne", "Meuse", 50.491, 5.094},
    {"Huy", "Meuse", 50.520, 5.238},           {"Amay", "Meuse", 50.548, 5.317},
    {"Seraing", "Meuse", 50.607, 5.507},       {"Liege", "Meuse", 50.643, 5.579},
    {"Vise", "Meuse", 50.737, 5.695},          {"Maastricht", "Maas", 50.850, 5.696},
    {"Houffalize", "Ourthe", 50.132, 5.789},   {"Ortheuville", "Ourthe", 50.144, 5.563},
    {"La Roche", "Ourthe", 50.183, 5.576},     {"Hotton", "Ourthe", 50.268, 5.447},
    {"Durbuy", "Ourthe", 50.352, 5.457},       {"Barvaux", "Ourthe", 50.349, 5.494},
    {"Comblain", "Ourthe", 50.475, 5.578},     {"Esneux", "Ourthe", 50.533, 5.568},
    {"Ligneuville", "Ambleve", 50.378, 6.065}, {"Stavelot", "Ambleve", 50.393, 5.931},
    {"Trois-Ponts", "Ambleve", 50.370, 5.872}, {"Cheneux", "Ambleve", 50.404, 5.818},
    {"Aywaille", "Ambleve", 50.473, 5.675},    {"Habiemont", "Lienne", 50.363, 5.708},
    {"Vielsalm", "Salm", 50.284, 5.913},       {"Schonberg", "Our", 50.288, 6.262},
    {"Ouren", "Our", 50.140, 6.138},           {"Dasburg", "Our", 50.049, 6.131},
    {"Vianden", "Our", 49.935, 6.208},         {"Wallendorf", "Sauer", 49.874, 6.290},
    {"Ettelbruck", "Sure", 49.852, 6.101},     {"Diekirch", "Sure", 49.868, 6.159},
    {"Echternach", "Sauer", 49.812, 6.421},    {"Trier", "Moselle", 49.753, 6.628},
    {"Bernkastel", "Moselle", 49.916, 7.072},  {"Traben-Trarbach", "Moselle", 49.951, 7.117},
    {"Cochem", "Moselle", 50.147, 7.168},      {"Koblenz Moselle", "Moselle", 50.363, 7.590},
    {"Koblenz Rhine", "Rhine", 50.354, 7.605}, {"Urmitz", "Rhine", 50.414, 7.528},
    {"Remagen", "Rhine", 50.579, 7.244},       {"Bonn", "Rhine", 50.740, 7.108},
    {"Rodenkirchen", "Rhine", 50.893, 6.993},  {"Koln Sudbrucke", "Rhine", 50.917, 6.977},
    {"Koln Deutz", "Rhine", 50.936, 6.969},    {"Hohenzollern", "Rhine", 50.941, 6.966},
    {"Koln Mulheim", "Rhine", 50.962, 6.978},  {"Duren", "Rur", 50.804, 6.488},
    {"Julich", "Rur", 50.922, 6.359},
}};
