#pragma once
// Damaged map pictures, each with the error box the map window must show
// for it. Shared by make_hostile_bmps, which writes them to a folder, and
// by the test that opens the real windows on each one, so that the files a
// person can look at are exactly the ones the suite checks. Plain C++: the
// bytes are written by hand, never by the reader under test.
#include <filesystem>
#include <string>
#include <vector>

inline constexpr const char* kBmpNotValid = "Bitmap image is not valid.";
inline constexpr const char* kBmpReadError = "Stream read error.";
// Written in the manifest for a file that opens without any box: an empty
// file, or damage the reader survives by clipping (run-length codes that run
// past the picture, colour indexes past the table).
inline constexpr const char* kBmpNoBox = "none";

std::string BmpTooLarge(long long width, long long height);

struct HostileBmp {
    std::string file;  // name in the folder, unique
    std::string what;  // what is wrong with it, in a few words
    std::string bytes;
    std::string expected;  // the box's text, or kBmpNoBox
};

std::vector<HostileBmp> HostileBmps();

// Writes every case and cases.tsv (file, what, expected; one line each,
// after a header line) into `folder`, which is created if missing.
// Throws std::runtime_error when a file cannot be written.
void WriteHostileBmps(const std::filesystem::path& folder, const std::vector<HostileBmp>& cases);
