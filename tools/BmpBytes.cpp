/*
 * Assembles bitmap files in memory from a Layout, and patches or shortens finished ones. Build
 * works out the sizes of headers, masks and colour table first, fills a zeroed string through
 * Put16 and Put32, then appends the rows and records the total length. With16, With32 and Cut
 * change a copy of their own, so one finished picture can serve many cases.
 */
#include "tools/BmpBytes.h"

#include <algorithm>

void Put16(std::string& b, std::size_t at, std::uint32_t v)
{
    // Lowest byte first, as bitmap fields are stored. at() throws std::out_of_range past the end,
    // so a patch never lengthens the file.
    b.at(at) = char(v & 0xff);
    b.at(at + 1) = char((v >> 8) & 0xff);
}

void Put32(std::string& b, std::size_t at, std::uint32_t v)
{
    Put16(b, at, v & 0xffff);
    Put16(b, at + 2, v >> 16);
}

std::string With16(std::string bytes, std::size_t at, std::uint32_t v)
{
    Put16(bytes, at, v);
    return bytes;
}

std::string With32(std::string bytes, std::size_t at, std::uint32_t v)
{
    Put32(bytes, at, v);
    return bytes;
}

std::string Cut(std::string bytes, std::size_t length)
{
    bytes.resize(std::min(length, bytes.size()));
    return bytes;
}

namespace {

// Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4
// gives 16 bytes.
std::int64_t RowBytes(const Layout& l) { return (std::int64_t(l.width) * l.bits + 31) / 32 * 4; }

// Rows whose every colour index is 0 or 1, which any table here holds.
std::string DefaultPixels(const Layout& l)
{
    // Widened before the sign changes, because the negative of INT32_MIN does not fit in 32 bits.
    const std::int64_t rows = l.height < 0 ? -std::int64_t(l.height) : l.height;
    std::int64_t claimed = RowBytes(l) * rows;
    // A header that claims megabytes is a case about the header; its rows
    // are missing anyway, and a few bytes make the file no shorter to reject.
    if (claimed <= 0 || claimed > 4096)
        claimed = 16;
    std::string s(std::size_t(claimed), '\0');
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = l.bits > 8 ? char(0x40 + i % 7) : l.bits == 8 ? char(i % 2) : char(0x01 + (i % 2) * 0x10);
    return s;
}

}  // namespace

std::string Build(const Layout& l)
{
    const bool core = l.headerSize == 12;
    // Header sizes no reader knows are laid out as the Windows 3 one.
    const std::size_t infoBytes = core ? 12 : std::clamp<std::uint32_t>(l.headerSize, 40, 124);
    const std::size_t maskBytes = (l.compression == kBitFields && !core && l.headerSize < 108) ? 12 : 0;
    // A 12-byte header gets no colour count, yet colorsUsed still sizes the table here, so core
    // layouts set it to 0: 1 bit then gives 2 entries.
    const std::uint32_t impliedColors = l.bits <= 8 ? (l.colorsUsed ? l.colorsUsed : 1u << l.bits) : 0;
    const std::size_t entries = l.tableEntries.value_or(std::min<std::uint32_t>(impliedColors, 256));
    const std::size_t tableEnd = 14 + infoBytes + maskBytes + entries * (core ? 3 : 4);

    std::string b(tableEnd, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, kPixelOffsetAt, l.pixelOffset.value_or(std::uint32_t(tableEnd)));
    Put32(b, kHeaderSizeAt, l.headerSize);
    if (core) {
        Put16(b, kCoreWidthAt, std::uint32_t(l.width));
        Put16(b, kCoreHeightAt, std::uint32_t(l.height));
        Put16(b, kCorePlanesAt, l.planes);
        Put16(b, kCoreBitsAt, l.bits);
    } else {
        Put32(b, kWidthAt, std::uint32_t(l.width));
        Put32(b, kHeightAt, std::uint32_t(l.height));
        Put16(b, kPlanesAt, l.planes);
        Put16(b, kBitsAt, l.bits);
        Put32(b, kCompressionAt, l.compression);
        Put32(b, kDataSizeAt, l.dataSize);
        Put32(b, kColorsUsedAt, l.colorsUsed);
        if (maskBytes || l.headerSize >= 108) {
            for (std::size_t i = 0; i < (maskBytes ? 3u : 4u); ++i)
                Put32(b, kMasksAt + 4 * i, l.masks[i]);
        }
        if (l.headerSize >= 108)
            Put32(b, kMasksAt + 16, 0x73524742);  // 'sRGB'
    }
    // A table of grey steps, so every entry differs.
    const std::size_t tableAt = 14 + infoBytes + maskBytes;
    for (std::size_t i = 0; i < entries; ++i) {
        // Four entries give 0, 85, 170 and 255; max keeps a table of one entry from dividing by
        // zero.
        const char grey = char(i * 255 / std::max<std::size_t>(entries - 1, 1));
        for (std::size_t c = 0; c < 3; ++c)
            b[tableAt + i * (core ? 3 : 4) + c] = grey;
    }
    b += l.pixels.value_or(DefaultPixels(l));
    // Done last, since the length is known only once the rows are in.
    Put32(b, kFileSizeAt, std::uint32_t(b.size()));
    return b;
}
