#pragma once
// Bitmap files written byte by byte, never by the reader under test, so
// that a test or a generator can put any field out of place. Plain C++, in
// the library that make_hostile_bmps and the tests share.
#include <cstdint>
#include <optional>
#include <string>

// Where the fields sit, counted from the start of the file.
inline constexpr std::size_t kFileSizeAt = 2;
inline constexpr std::size_t kPixelOffsetAt = 10;
inline constexpr std::size_t kHeaderSizeAt = 14;
inline constexpr std::size_t kWidthAt = 18;
inline constexpr std::size_t kHeightAt = 22;
inline constexpr std::size_t kPlanesAt = 26;
inline constexpr std::size_t kBitsAt = 28;
inline constexpr std::size_t kCompressionAt = 30;
inline constexpr std::size_t kDataSizeAt = 34;
inline constexpr std::size_t kColorsUsedAt = 46;
inline constexpr std::size_t kCoreWidthAt = 18;
inline constexpr std::size_t kCoreHeightAt = 20;
inline constexpr std::size_t kCorePlanesAt = 22;
inline constexpr std::size_t kCoreBitsAt = 24;
inline constexpr std::size_t kMasksAt = 14 + 40;
// The colour table of a Windows 3 header without masks.
inline constexpr std::size_t kTableAt = 14 + 40;

enum : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

void Put16(std::string& b, std::size_t at, std::uint32_t v);
void Put32(std::string& b, std::size_t at, std::uint32_t v);
std::string With16(std::string bytes, std::size_t at, std::uint32_t v);
std::string With32(std::string bytes, std::size_t at, std::uint32_t v);

// The first `length` bytes, as a file that ends early.
std::string Cut(std::string bytes, std::size_t length);

// A picture as its headers describe it. What is left unset follows from the
// rest, so that each case changes only the field it is about.
struct Layout {
    std::uint32_t headerSize = 40;  // 12 is the OS/2 1.x header
    std::int32_t width = 4;
    std::int32_t height = 3;
    std::uint32_t planes = 1;
    std::uint32_t bits = 8;
    std::uint32_t compression = kRgb;
    std::uint32_t dataSize = 0;
    std::uint32_t colorsUsed = 4;
    std::optional<std::uint32_t> tableEntries = std::nullopt;  // written; the header's count unless set
    std::optional<std::uint32_t> pixelOffset = std::nullopt;  // right after the table unless set
    std::optional<std::string> pixels = std::nullopt;  // the rows the header claims unless set
    std::uint32_t masks[4] = {0x00ff0000, 0x0000ff00, 0x000000ff, 0};
};

std::string Build(const Layout& l);
