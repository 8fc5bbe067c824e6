#include "map/BmpFile.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// ---- building bitmap files byte by byte ------------------------------------

void Put16(std::string& b, std::size_t at, uint32_t v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char((v >> 8) & 0xff);
}

void Put32(std::string& b, std::size_t at, uint32_t v)
{
    Put16(b, at, v & 0xffff);
    Put16(b, at + 2, v >> 16);
}

// The header fields a test sets; the rest follow from them.
struct Header {
    uint32_t size = 40;
    int32_t width = 4;
    int32_t height = 3;
    uint32_t planes = 1;
    uint32_t bits = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    uint32_t dataSize = 0;
    std::optional<uint32_t> pixelOffset = std::nullopt;  // just after the colour table unless set
};

int64_t RowBytes(const Header& h) { return (int64_t(h.width) * h.bits + 31) / 32 * 4; }

// A whole file: headers, the masks and colour table the header calls for,
// and `pixels` (by default as many row bytes as the header claims, filled
// with a pattern).
std::string Bmp(const Header& h, std::optional<std::string> pixels = std::nullopt)
{
    const bool core = h.size == 12;
    const std::size_t masks = (h.compression == 3 && h.size < 108) ? 12 : 0;
    const std::size_t colors = h.bits <= 8 ? (h.colorsUsed ? h.colorsUsed : 1u << h.bits) : 0;
    // Sizes no reader knows are laid out as the Windows 3 header.
    const std::size_t laidOut = core ? 12 : std::max<uint32_t>(h.size, 40);
    const std::size_t tableEnd = 14 + laidOut + masks + colors * (core ? 3 : 4);
    std::string b(tableEnd, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, h.pixelOffset.value_or(uint32_t(tableEnd)));
    Put32(b, 14, h.size);
    if (core) {
        Put16(b, 18, uint32_t(h.width));
        Put16(b, 20, uint32_t(h.height));
        Put16(b, 22, h.planes);
        Put16(b, 24, h.bits);
    } else {
        Put32(b, 18, uint32_t(h.width));
        Put32(b, 22, uint32_t(h.height));
        Put16(b, 26, h.planes);
        Put16(b, 28, h.bits);
        Put32(b, 30, h.compression);
        Put32(b, 34, h.dataSize);
        Put32(b, 46, h.colorsUsed);
    }
    if (masks || h.size >= 108) {
        const std::size_t at = 14 + 40;
        Put32(b, at, 0x00ff0000);
        Put32(b, at + 4, 0x0000ff00);
        Put32(b, at + 8, 0x000000ff);
    }
    if (!pixels) {
        const int64_t rows = h.height < 0 ? -int64_t(h.height) : h.height;
        // Headers that claim no rows still get some, so only the header is wrong.
        const int64_t claimed = RowBytes(h) * rows;
        pixels = std::string(std::size_t(claimed > 0 ? claimed : 64), '\0');
        for (std::size_t i = 0; i < pixels->size(); ++i)
            (*pixels)[i] = char(0x40 + i % 7);
    }
    b += *pixels;
    Put32(b, 2, uint32_t(b.size()));
    return b;
}

std::string Cut(std::string bytes, std::size_t length)
{
    bytes.resize(length);
    return bytes;
}

std::string Saved(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes.toStdString();
}

// What loading `path` reports: "" when it loads.
std::string LoadMessage(const std::string& path, QImage* image = nullptr)
{
    try {
        QImage loaded = LoadBmpFile(path);
        if (image)
            *image = loaded;
        return "";
    } catch (const BmpLoadError& e) {
        return e.what();
    }
}

std::string LoadMessageForBytes(const std::string& bytes, QImage* image = nullptr)
{
    TempDir dir;
    return LoadMessage(dir.Write("ColorMap.bmp", bytes), image);
}

constexpr const char* kNotValid = "Bitmap image is not valid";
constexpr const char* kReadError = "Stream read error";

// ---- refusals ---------------------------------------------------------------

TEST(BmpFile, FilesThatCannotBeOpenedNameThePathAndTheSystemsReason)
{
    TempDir dir;
    const std::string path = dir.str() + "/ColorMap.bmp";
    // The reason is the system's own text, in the user's language.
    EXPECT_EQ(LoadMessage(path), "Cannot open file \"" + path + "\". " + std::strerror(ENOENT));
    std::filesystem::create_directory(path);
    EXPECT_EQ(LoadMessage(path), "Cannot open file \"" + path + "\". " + std::strerror(EISDIR));
}

TEST(BmpFile, EachBrokenFileGetsItsMessage)
{
    const std::string good = Bmp({});
    const std::string indexed = Bmp({.bits = 8});
    const std::string masked = Bmp({.bits = 32, .compression = 3});
    std::string wrongMagic = good;
    wrongMagic[1] = 'X';
    std::string fullMask = masked;
    Put32(fullMask, 14 + 40, 0xffffffff);  // a red mask Qt cannot scale to 8 bits

    const struct {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"not starting with BM", wrongMagic, kNotValid},
        {"one byte, not B", "x", kNotValid},
        {"a text file", "Kormund map\r\n", kNotValid},
        {"unknown info header size 52", Bmp({.size = 52}), kNotValid},
        {"info header size 0", Bmp({.size = 0}), kNotValid},
        {"width 0", Bmp({.width = 0}), kNotValid},
        {"negative width", Bmp({.width = -4}), kNotValid},
        {"core header, width past 32767", Bmp({.size = 12, .width = 40000}), kNotValid},
        {"height 0", Bmp({.height = 0}), kNotValid},
        {"two planes", Bmp({.planes = 2}), kNotValid},
        {"2 bits a pixel", Bmp({.bits = 2}), kNotValid},
        {"0 bits a pixel", Bmp({.bits = 0}), kNotValid},
        {"JPEG compression", Bmp({.compression = 4}), kNotValid},
        {"compression 99", Bmp({.compression = 99}), kNotValid},
        {"RLE8 on 24 bits", Bmp({.compression = 1}), kNotValid},
        {"RLE4 on 8 bits", Bmp({.bits = 8, .compression = 2}), kNotValid},
        {"bit fields on 24 bits", Bmp({.compression = 3}), kNotValid},
        {"RLE stored top row first", Bmp({.height = -3, .bits = 8, .compression = 1}, std::string("\0\1", 2)),
         kNotValid},
        {"257 colours", Bmp({.bits = 8, .colorsUsed = 257}), kNotValid},
        {"masks Qt refuses after our checks pass", fullMask, kNotValid},

        {"only B", "B", kReadError},
        {"ends inside the file header", Cut(good, 10), kReadError},
        {"ends before the info header size", Cut(good, 16), kReadError},
        {"ends inside the info header", Cut(good, 14 + 20), kReadError},
        {"ends inside the bit field masks", Cut(masked, 14 + 40 + 6), kReadError},
        {"ends inside the colour table", Cut(indexed, 14 + 40 + 100 * 4), kReadError},
        {"core header, ends inside its 3-byte colour table",
         Cut(Bmp({.size = 12, .bits = 8}), 14 + 12 + 255 * 3 + 1), kReadError},

        {"100000 x 100000", Bmp({.width = 100000, .height = 100000}, ""),
         "Bitmap image of 100000 x 100000 pixels is too large"},
        {"one row past the limit, top row first", Bmp({.width = 4096, .height = -4097}, ""),
         "Bitmap image of 4096 x 4097 pixels is too large"},
        {"within the limit, rows far beyond the file", Bmp({.width = 4096, .height = 4096}, ""), kReadError},
        {"last pixel row one byte short", Cut(good, good.size() - 1), kReadError},
        {"pixel offset beyond the file", Bmp({.pixelOffset = 100000}), kReadError},
        {"run-length data claimed beyond the file",
         Bmp({.bits = 8, .compression = 1, .dataSize = 5000}, std::string("\0\1", 2)), kReadError},
        {"run-length data missing", Bmp({.bits = 8, .compression = 1}, ""), kReadError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadMessageForBytes(c.bytes), c.message) << c.what;
}

// ---- what is read -----------------------------------------------------------

TEST(BmpFile, EmptyFileIsAnEmptyPicture)
{
    QImage image(1, 1, QImage::Format_RGB32);
    EXPECT_EQ(LoadMessageForBytes("", &image), "");
    EXPECT_TRUE(image.isNull());
}

QImage Pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 40 % 256, y * 60 % 256, (x + y) * 25 % 256));
    return image;
}

TEST(BmpFile, AcceptedLayoutsGiveTheirPixels)
{
    const QImage pattern = Pattern(5, 3);
    // 32-bit rows stored top row first: the file's first row is the top.
    std::string topDownRows;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const QRgb c = pattern.pixel(x, y);
            topDownRows += {char(qBlue(c)), char(qGreen(c)), char(qRed(c)), '\0'};
        }
    // Two colours, one byte a pixel, the offset pointing into the table:
    // the rows are then read right after it.
    std::string indexedRows;
    for (int y = 2; y >= 0; --y)
        indexedRows += std::string({char(0), char(1), char(y == 0), char(1), char(0), '\0', '\0', '\0'});
    std::string indexed = Bmp({.width = 5, .bits = 8, .colorsUsed = 2, .pixelOffset = 20}, indexedRows);
    Put32(indexed, 54, 0x00ff0000);  // colour 0: red
    Put32(indexed, 58, 0x000000ff);  // colour 1: blue
    QImage indexedExpected(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool blue = x == 1 || x == 3 || (x == 2 && y == 0);
            indexedExpected.setPixel(x, y, blue ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
        }

    const struct {
        const char* what;
        std::string bytes;
        QImage expected;
    } cases[] = {
        {"24 bits, as Qt writes it", Saved(pattern), pattern},
        {"32 bits, top row first", Bmp({.width = 5, .height = -3, .bits = 32}, topDownRows), pattern},
        {"8 bits, two colours, offset into the table", indexed, indexedExpected},
        {"trailing bytes after the rows", Saved(pattern) + std::string(1000, '\xee'), pattern},
    };
    for (const auto& c : cases) {
        QImage image;
        ASSERT_EQ(LoadMessageForBytes(c.bytes, &image), "") << c.what;
        EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), c.expected) << c.what;
    }
}

TEST(BmpFile, RunLengthPixelsTheRunsSkipShowTheFirstColour)
{
    const int size = 64;
    // Bottom row: two pixels of colour 1, then end of line; then end of
    // picture. Everything else is skipped.
    const std::string runs("\x02\x01\x00\x00\x00\x01", 6);
    std::string bytes = Bmp({.width = size, .height = size, .bits = 8, .compression = 1, .colorsUsed = 2}, runs);
    Put32(bytes, 54, 0x0000ff00);  // colour 0: green
    Put32(bytes, 58, 0x00ff0000);  // colour 1: red
    // Leave freed memory of the picture's size full of a third colour, where
    // a picture that is not cleared first would pick it up.
    { QImage(size, size, QImage::Format_Indexed8).fill(0x5a); }
    QImage image;
    ASSERT_EQ(LoadMessageForBytes(bytes, &image), "");
    ASSERT_EQ(image.size(), QSize(size, size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool red = y == size - 1 && x < 2;
            ASSERT_EQ(image.pixel(x, y), red ? qRgb(255, 0, 0) : qRgb(0, 255, 0)) << x << "," << y;
        }
}

}  // namespace
