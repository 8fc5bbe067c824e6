#pragma once
// The game's 38 towns, as it spells them and in the order of its town file.
// The city list shows these fixed names whatever the file holds, and its item i
// picks record i, so the sample data generator writes the file from this same
// list. Plain ASCII: the list takes them as Latin-1.
#include "places/Globals.h"

#include <array>

inline constexpr std::array<const char*, CityCapacity> kCityNames{
    "Givet",
    "Dinant",
    "Namur",
    "Huy",
    "Libramont",
    "Neufhateau",
    "Bastogne",
    "Beringen",
    "Hasselt",
    "St. Truiden",
    "Liege",
    "Marche",
    "Sittard",
    "Maastricht",
    "Aachen",
    "Verviers",
    "Monschau",
    "Spa",
    "Malmedy",
    "Werbemont",
    "Trois Points",
    "St.Vith",
    "Baraque De Fraiture",
    "Ortheville",
    "Ettelbruck",
    "Houffalize",
    "Dasburg",
    "Vianden",
    "Bitburg",
    "Duren",
    "Koln",
    "Bonn",
    "Euskirchen",
    "Remagen",
    "Mayen",
    "Daun",
    "Cochem",
    "Koblenz",
};
