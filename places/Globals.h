#pragma once
// Program-wide state shared by both windows: where the data files are, the
// three place tables read at start-up, and the route being built.
#include <array>
#include <cstdint>
#include <string>

inline constexpr int BridgeCapacity = 56;
inline constexpr int AirfieldCapacity = 13;
inline constexpr int CityCapacity = 38;

// Limits in characters, however many bytes each takes in the file or in memory.
inline constexpr std::size_t BridgeNameMax = 15;
inline constexpr std::size_t AirfieldNameMax = 10;
inline constexpr std::size_t AirfieldSideMax = 10;
inline constexpr std::size_t CityNameMax = 25;

// Texts hold the file's characters as UTF-8, whatever encoding the file was
// saved in, already cut to their limit.
struct TBridgeRec {
    std::string Name;
    int32_t X = 0;
    int32_t Z = 0;
    bool operator==(const TBridgeRec&) const = default;
};

struct TAirfieldRec {
    std::string Side;
    std::string Name;
    int32_t X = 0;
    int32_t Z = 0;
    int32_t MapX = 0;
    int32_t MapY = 0;
    bool operator==(const TAirfieldRec&) const = default;
};

struct TCityRec {
    std::string Name;
    int32_t X = 0;
    int32_t Z = 0;
    bool operator==(const TCityRec&) const = default;
};

struct Globals {
    std::string DataDir;

    std::array<TBridgeRec, BridgeCapacity> Bridges{};
    int32_t BridgeCount = 0;
    std::array<TAirfieldRec, AirfieldCapacity> Airfields{};
    int32_t AirfieldCount = 0;
    std::array<TCityRec, CityCapacity> Cities{};
    int32_t CityCount = 0;

    // The route: the next pick sets From while PickCount is 0 and To while it is 1.
    int32_t PickCount = 0;
    int32_t FromPosX = 0;
    int32_t FromPosZ = 0;
    int32_t ToPosX = 0;
    int32_t ToPosZ = 0;
    bool RouteReady = false;
};
