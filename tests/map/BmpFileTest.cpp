/*
 * Feeds BMP files, built field by field or saved by Qt, to LoadBmpFile and CheckBmpFile and
 * compares the exact message or the pixels that come back. Both take a path, so small helpers
 * write the bytes to a temporary ColorMap.bmp and turn a thrown BmpLoadError into its text, with
 * "" for success. Broken files go through the load and the check at start-up, which must agree
 * unless the check asks for decoding at once. Accepted files are held against pictures drawn here
 * or against colours worked out from their masks.
 */
#include "map/BmpFile.h"
#include "fileaccess/FileAccess.h"
#include "support/TempDir.h"
#include "tools/BmpBytes.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Qt's own writer makes these bytes, so the cases that use them do not depend on Build getting the
// format right.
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
        // The caller's picture is replaced only once the load has returned; a refused file leaves
        // it as it was.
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
    // A named local, so that the folder outlives the load in the return statement.
    TempDir dir;
    return LoadMessage(dir.Write("ColorMap.bmp", bytes), image);
}

// What the check at start-up reports: "" when it passes.
std::string CheckMessageForBytes(const std::string& bytes, BmpCheck* check = nullptr)
{
    TempDir dir;
    try {
        // As with the load, `check` is filled only when nothing is thrown. After a refusal it
        // still holds what the caller put there, so callers look at the message first.
        const BmpCheck result = CheckBmpFile(dir.Write("ColorMap.bmp", bytes));
        if (check)
            *check = result;
        return "";
    } catch (const BmpLoadError& e) {
        return e.what();
    }
}

// For a header that is complete but describes something the map does not take, or a start other
// than BM.
constexpr const char* kNotValid = "Bitmap image is not valid";
// For bytes that run out too early: a lone "B" could still become a BMP and gets this message,
// while a lone "x" gets the one above.
constexpr const char* kReadError = "Stream read error";

// ---- refusals ---------------------------------------------------------------

TEST(BmpFile, FilesThatCannotBeOpenedNameThePathAndTheSystemsReason)
{
    TempDir dir;
    const std::string path = dir.str() + "/ColorMap.bmp";
    // The reason is the system's own text, in the user's language; a folder
    // is one on every system.
    for (const int reason : {ENOENT, EISDIR}) {
        // Both rounds use the same path, so ENOENT has to come first, while nothing is there. The
        // detour through std::u8string makes the path be read as UTF-8; a plain narrow string
        // would be taken in the code page on Windows.
        if (reason == EISDIR)
            std::filesystem::create_directory(std::filesystem::path(std::u8string(path.begin(), path.end())));
        const std::string message = "Cannot open file \"" + path + "\". " + SystemReason(reason);
        EXPECT_EQ(LoadMessage(path), message);
        try {
            CheckBmpFile(path);
            // Reached only when the check returns without throwing, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << "no error for " << reason;
        } catch (const BmpLoadError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

TEST(BmpFile, EachBrokenFileGetsItsMessage)
{
    // The sound files that cases below cut short or patch in one place, so that the message can
    // come only from that change.
    const std::string good = Build({.bits = 24, .colorsUsed = 0});
    // With colorsUsed 0, 8 bits imply a table of 256 entries. The cut at 14 + 40 + 100 * 4 = 454
    // bytes therefore leaves 100 of them.
    const std::string indexed = Build({.bits = 8, .colorsUsed = 0});
    // The masks start at 14 + 40 = 54, four bytes each for red, green and blue; a cut at 60 falls
    // in the middle of the green one.
    const std::string masked = Build({.bits = 32, .compression = kBitFields, .colorsUsed = 0});
    std::string wrongMagic = good;
    wrongMagic[1] = 'X';
    // A colour mask of all 32 bits: Qt 6.4 refuses it, later versions read it.
    Layout v4Alpha{.headerSize = 108, .bits = 32, .compression = kBitFields, .colorsUsed = 0};
    // The fourth mask is alpha, which the 108-byte header has room for.
    v4Alpha.masks[3] = 0xffffffff;

    // The size cases sit on both sides of the limit: 4096 x 4096 passes it and fails only for its
    // missing rows, 4096 x 4097 is too large. The latter is stored as -4097, yet the message gives
    // the height without its sign. 100000 x 100000 is 10,000,000,000 pixels, more than 32 bits
    // hold, so a product that wrapped round could slip under the limit.
    const struct {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"not starting with BM", wrongMagic, kNotValid},
        {"one byte, not B", "x", kNotValid},
        {"a text file", "Kormund map\r\n", kNotValid},
        {"unknown info header size 52", Build({.headerSize = 52, .bits = 24, .colorsUsed = 0}), kNotValid},
        {"info header size 0", Build({.headerSize = 0, .bits = 24, .colorsUsed = 0}), kNotValid},
        {"width 0", Build({.width = 0, .bits = 24, .colorsUsed = 0}), kNotValid},
        {"negative width", Build({.width = -4, .bits = 24, .colorsUsed = 0}), kNotValid},
        {"core header, width past 32767", Build({.headerSize = 12, .width = 40000, .bits = 24, .colorsUsed = 0}),
         kNotValid},
        {"height 0", Build({.height = 0, .bits = 24, .colorsUsed = 0}), kNotValid},
        {"two planes", Build({.planes = 2, .bits = 24, .colorsUsed = 0}), kNotValid},
        {"2 bits a pixel", Build({.bits = 2, .colorsUsed = 0}), kNotValid},
        {"0 bits a pixel", Build({.bits = 0, .colorsUsed = 0}), kNotValid},
        {"JPEG compression", Build({.bits = 24, .compression = 4, .colorsUsed = 0}), kNotValid},
        {"compression 99", Build({.bits = 24, .compression = 99, .colorsUsed = 0}), kNotValid},
        {"RLE8 on 24 bits", Build({.bits = 24, .compression = kRle8, .colorsUsed = 0}), kNotValid},
        {"RLE4 on 8 bits", Build({.bits = 8, .compression = kRle4, .colorsUsed = 0}), kNotValid},
        {"bit fields on 24 bits", Build({.bits = 24, .compression = kBitFields, .colorsUsed = 0}), kNotValid},
        {"RLE stored top row first",
         Build({.height = -3, .bits = 8, .compression = kRle8, .colorsUsed = 0, .pixels = std::string("\0\1", 2)}),
         kNotValid},
        {"257 colours", Build({.bits = 8, .colorsUsed = 257, .tableEntries = 257}), kNotValid},
        {"32-bit, red mask of all 32 bits", With32(masked, kMasksAt, 0xffffffff), kNotValid},
        {"16-bit, blue mask of all 32 bits",
         With32(Build({.bits = 16, .compression = kBitFields, .colorsUsed = 0}), kMasksAt + 8, 0xffffffff), kNotValid},
        {"Windows 4 header, alpha mask of all 32 bits", Build(v4Alpha), kNotValid},

        {"only B", "B", kReadError},
        {"ends inside the file header", Cut(good, 10), kReadError},
        {"ends before the info header size", Cut(good, 16), kReadError},
        {"ends inside the info header", Cut(good, 14 + 20), kReadError},
        {"ends inside the bit field masks", Cut(masked, 14 + 40 + 6), kReadError},
        {"ends inside the colour table", Cut(indexed, 14 + 40 + 100 * 4), kReadError},
        {"core header, ends inside its 3-byte colour table",
         Cut(Build({.headerSize = 12, .bits = 8, .colorsUsed = 0}), 14 + 12 + 255 * 3 + 1), kReadError},

        {"100000 x 100000", Build({.width = 100000, .height = 100000, .bits = 24, .colorsUsed = 0, .pixels = ""}),
         "Bitmap image of 100000 x 100000 pixels is too large"},
        {"one row past the limit, top row first",
         Build({.width = 4096, .height = -4097, .bits = 24, .colorsUsed = 0, .pixels = ""}),
         "Bitmap image of 4096 x 4097 pixels is too large"},
        {"within the limit, rows far beyond the file",
         Build({.width = 4096, .height = 4096, .bits = 24, .colorsUsed = 0, .pixels = ""}), kReadError},
        {"last pixel row one byte short", Cut(good, good.size() - 1), kReadError},
        {"pixel offset beyond the file", Build({.bits = 24, .colorsUsed = 0, .pixelOffset = 100000}), kReadError},
        {"run-length data claimed beyond the file",
         Build({.bits = 8, .compression = kRle8, .dataSize = 5000, .colorsUsed = 0, .pixels = std::string("\0\1", 2)}),
         kReadError},
        {"run-length data missing", Build({.bits = 8, .compression = kRle8, .colorsUsed = 0, .pixels = ""}),
         kReadError},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadMessageForBytes(c.bytes), c.message) << c.what;
        // The check at start-up finds the same, or leaves it to a decoding
        // that start-up does at once.
        BmpCheck check;
        // `check` is new for each case, so a decodeNow set by an earlier file cannot make this one
        // pass.
        const std::string checked = CheckMessageForBytes(c.bytes, &check);
        if (checked.empty())
            EXPECT_TRUE(check.decodeNow) << c.what;
        else
            EXPECT_EQ(checked, c.message) << c.what;
    }
}

// ---- what is read -----------------------------------------------------------

TEST(BmpFile, EmptyFileIsAnEmptyPicture)
{
    // Starts as a real 1 x 1 picture, so that isNull() below proves the load replaced it.
    QImage image(1, 1, QImage::Format_RGB32);
    EXPECT_EQ(LoadMessageForBytes("", &image), "");
    EXPECT_TRUE(image.isNull());
    BmpCheck check;
    EXPECT_EQ(CheckMessageForBytes("", &check), "");
    EXPECT_TRUE(check.empty);
}

// Red follows x, green follows y and blue their sum, so a mirrored picture, a flipped one or
// swapped channels all show. In a 5 x 3 picture, pixel (4,2) is rgb(160,120,150).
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
    // Five pixels a row make 15 bytes at 24 bits and 5 at 8 bits, so both need padding to a
    // multiple of four.
    const QImage pattern = Pattern(5, 3);
    // 32-bit rows stored top row first: the file's first row is the top.
    std::string topDownRows;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const QRgb c = pattern.pixel(x, y);
            // Four bytes a pixel: blue, green, red and an unused one. The braces append
            // characters, so zeros are kept where a C string would end.
            topDownRows += {char(qBlue(c)), char(qGreen(c)), char(qRed(c)), '\0'};
        }
    // Two colours, one byte a pixel, the offset pointing into the table:
    // the rows are then read right after it.
    std::string indexedRows;
    // Bottom row first, as a positive height means. Each row is indexes 0, 1, m, 1, 0 and three
    // padding bytes, with m = 1 only in the top row; that one pixel tells whether the rows came
    // out the right way up.
    for (int y = 2; y >= 0; --y)
        indexedRows += std::string({char(0), char(1), char(y == 0), char(1), char(0), '\0', '\0', '\0'});
    // The two-entry table ends at 14 + 40 + 2 * 4 = 62, so an offset of 20 cannot be where the
    // rows start.
    std::string indexed = Build({.width = 5, .bits = 8, .colorsUsed = 2, .pixelOffset = 20, .pixels = indexedRows});
    // Put32 stores the low byte first, so 0x00ff0000 becomes 00 00 ff 00: blue 0, green 0, red
    // 255, unused.
    Put32(indexed, kTableAt, 0x00ff0000);  // colour 0: red
    Put32(indexed, kTableAt + 4, 0x000000ff);  // colour 1: blue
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
        {"32 bits, top row first",
         Build({.width = 5, .height = -3, .bits = 32, .colorsUsed = 0, .pixels = topDownRows}), pattern},
        {"8 bits, two colours, offset into the table", indexed, indexedExpected},
        {"trailing bytes after the rows", Saved(pattern) + std::string(1000, '\xee'), pattern},
    };
    for (const auto& c : cases) {
        QImage image;
        ASSERT_EQ(LoadMessageForBytes(c.bytes, &image), "") << c.what;
        EXPECT_EQ(CheckMessageForBytes(c.bytes), "") << c.what;
        // QImage's comparison also takes the format into account, so the loaded picture is brought
        // to that of the expected ones.
        EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), c.expected) << c.what;
    }
}

// One 16- or 32-bit pixel in colour masks, read to the same colour on every
// Qt: Qt 6.4 made a field of more than 8 bits black and a 5-bit 31 into 248.
TEST(BmpFile, MaskedPixelsReadTheSameOnEveryQt)
{
    // A row takes at least four bytes. A 16-bit pixel fills the first two, and masking the value
    // keeps the padding zero.
    const auto pixel = [](std::uint32_t bits, std::uint32_t value) {
        std::string row(4, '\0');
        Put32(row, 0, bits == 16 ? value & 0xffff : value);
        return row;
    };
    const auto masked = [&](std::uint32_t bits, std::uint32_t value, std::uint32_t red, std::uint32_t green,
                            std::uint32_t blue, std::uint32_t headerSize = 40, std::uint32_t alpha = 0) {
        Layout l{.headerSize = headerSize,
                 .width = 1,
                 .height = 1,
                 .bits = bits,
                 .compression = kBitFields,
                 .colorsUsed = 0,
                 .pixels = pixel(bits, value)};
        l.masks[0] = red;
        l.masks[1] = green;
        l.masks[2] = blue;
        l.masks[3] = alpha;
        return Build(l);
    };
    // Without bit fields the file carries no masks, and 16-bit pixels are read as 5-5-5.
    const auto plain16 = [&](std::uint32_t value) {
        return Build({.width = 1, .height = 1, .bits = 16, .colorsUsed = 0, .pixels = pixel(16, value)});
    };
    // Narrow fields are widened to the full range: 16 of 31 gives 132, where a shift by three
    // would give 128. Wide ones drop low bits: red 0x200 >> 2 is 128, green 0x3ff >> 2 is 255 and
    // blue 0x0ff >> 2 is 63. qRgb sets alpha to 255, so the cases without an alpha mask also check
    // that the pixel is opaque.
    const struct {
        const char* what;
        std::string bytes;
        QRgb expected;
    } cases[] = {
        {"16 bits, white", plain16(0x7fff), qRgb(255, 255, 255)},
        {"16 bits, each colour 16 of 31", plain16(0x4210), qRgb(132, 132, 132)},
        {"5-6-5 fields, white", masked(16, 0xffff, 0xf800, 0x07e0, 0x001f), qRgb(255, 255, 255)},
        {"5-6-5 fields, green alone", masked(16, 0x07e0, 0xf800, 0x07e0, 0x001f), qRgb(0, 255, 0)},
        {"10-bit fields keep their top 8 bits",
         masked(32, 0x20000000 | 0x3ff << 10 | 0x0ff, 0x3ff00000, 0x000ffc00, 0x000003ff), qRgb(128, 255, 63)},
        {"a red mask of 0 gives no red", masked(32, 0xffffffff, 0, 0x0000ff00, 0x000000ff), qRgb(0, 255, 255)},
        {"Windows 4 header, alpha in its mask",
         masked(32, 0x80ff0000, 0x00ff0000, 0x0000ff00, 0x000000ff, 108, 0xff000000), qRgba(255, 0, 0, 0x80)},
    };
    for (const auto& c : cases) {
        QImage image;
        ASSERT_EQ(LoadMessageForBytes(c.bytes, &image), "") << c.what;
        ASSERT_EQ(image.size(), QSize(1, 1)) << c.what;
        EXPECT_EQ(image.pixel(0, 0), c.expected)
            << c.what << ": " << std::hex << image.pixel(0, 0) << " instead of " << c.expected;
    }
}

TEST(BmpFile, RunLengthPixelsTheRunsSkipShowTheFirstColour)
{
    const int size = 64;
    // Bottom row: two pixels of colour 1, then end of line; then end of
    // picture. Everything else is skipped.
    const std::string runs("\x02\x01\x00\x00\x00\x01", 6);
    // `runs` was given its length of 6 because it contains zero bytes; taken as a C string it
    // would end after the first run.
    std::string bytes =
        Build({.width = size, .height = size, .bits = 8, .compression = kRle8, .colorsUsed = 2, .pixels = runs});
    Put32(bytes, kTableAt, 0x0000ff00);  // colour 0: green
    Put32(bytes, kTableAt + 4, 0x00ff0000);  // colour 1: red
    // Leave freed memory of the picture's size full of a third colour, where
    // a picture that is not cleared first would pick it up.
    {
        // The temporary is freed at the semicolon, before the load allocates its own picture. 0x5a
        // is neither of the two indexes in use, so a leftover byte would not pass for colour 0.
        QImage(size, size, QImage::Format_Indexed8).fill(0x5a);
    }
    QImage image;
    ASSERT_EQ(LoadMessageForBytes(bytes, &image), "");
    ASSERT_EQ(image.size(), QSize(size, size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The first row in the file is the bottom one, so the run of two lands at (0,63) and
            // (1,63); the other 4094 pixels must be green.
            const bool red = y == size - 1 && x < 2;
            ASSERT_EQ(image.pixel(x, y), red ? qRgb(255, 0, 0) : qRgb(0, 255, 0)) << x << "," << y;
        }
}

}  // namespace
