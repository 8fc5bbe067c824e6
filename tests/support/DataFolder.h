#pragma once
// A working folder with place files, entered for the life of the object, so
// that a window built inside it reads them as it would at start-up.
#include "support/TempDir.h"

#include <filesystem>
#include <string>

inline std::string AirfieldGroup(const std::string& name, const std::string& side, int x, int z)
{
    return name + "\r\n" + side + "\r\n" + std::to_string(x) + "\r\n" + std::to_string(z) + "\r\n-\r\n-\r\n";
}

inline std::string BridgeGroup(int number, const std::string& name, int x, int z)
{
    return std::to_string(number) + "\r\n" + name + "\r\n" + std::to_string(x) + "\r\n" + std::to_string(z) +
           "\r\nriver\r\n";
}

inline std::string TownGroup(const std::string& name, int x, int z)
{
    return name + "\r\n" + std::to_string(x) + "\r\n" + std::to_string(z) + "\r\n";
}

class DataFolder : public TempDir {
public:
    // Small but complete: two airfields, three bridges, three towns.
    static std::string Airfields()
    {
        return "Airfields\r\n" + AirfieldGroup("Florennes", "Allied", 100000, 100000) +
               AirfieldGroup("Mendig", "Axis", 101000, 101000);
    }
    static std::string Bridges()
    {
        return BridgeGroup(1, "Dinant", 103000, 104000) + BridgeGroup(2, "Namur", -500, 2000) +
               BridgeGroup(3, "Remagen", 160000, 180000);
    }
    static std::string Towns()
    {
        return TownGroup("Givet", 0, 0) + TownGroup("Dinant", 300000, 400000) + TownGroup("Namur", 402336, 0) +
               "XXXX\r\n";
    }

    explicit DataFolder(bool withFiles = true) : previous_(std::filesystem::current_path())
    {
        if (withFiles) {
            Write("Airfields.txt", Airfields());
            Write("BridName.Txt", Bridges());
            Write("Towns.Txt", Towns());
        }
        std::filesystem::current_path(path());
    }
    ~DataFolder() { std::filesystem::current_path(previous_); }

    void Remove(const std::string& name) const { std::filesystem::remove(path() / name); }

private:
    std::filesystem::path previous_;
};
