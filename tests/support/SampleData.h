#pragma once
// The sample data that ships with the program (TALVANE_SAMPLE_DATA, which
// the test target defines), copied into a working folder of the test's own.
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// The data that ships with the program, in a working folder of its own; each
// test builds its window there.
class SampleData : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [name, bytes] : files_) {
            ASSERT_FALSE(bytes.empty()) << TALVANE_SAMPLE_DATA << "/" << name << " is missing or empty";
            folder_.Write(name, bytes);
        }
    }

private:
    // Read before DataFolder enters its own folder: under wine an absolute
    // Unix path is found on the drive of the folder the test started in.
    static std::vector<std::pair<std::string, std::string>> ReadShipped()
    {
        const std::u8string source(reinterpret_cast<const char8_t*>(TALVANE_SAMPLE_DATA));
        std::vector<std::pair<std::string, std::string>> files;
        for (const char* name : {"Airfields.txt", "BridName.Txt", "Towns.Txt"}) {
            std::ifstream in(std::filesystem::path(source) / name, std::ios::binary);
            files.emplace_back(name, std::string(std::istreambuf_iterator<char>(in), {}));
        }
        return files;
    }

    std::vector<std::pair<std::string, std::string>> files_ = ReadShipped();
    DataFolder folder_{false};
};
