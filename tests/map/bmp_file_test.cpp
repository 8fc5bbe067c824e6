#include "map/BmpFile.h"
#include "support/bmp_bytes.h"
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
#include <vector>

namespace {

using namespace bmp_bytes;

// Uses Qt's own BMP writer on a memory buffer, so these bytes do not depend on the test's Build
// helper.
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
    // Only BmpLoadError becomes text; another exception escapes and fails the test. The caller's
    // image is assigned after a successful load, so on failure it keeps what it held.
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

// The picture in `bytes` as the map window holds it, with the rows of each
// band painted on handed to `paint`.
PackedPicture PackedForBytes(const std::string& bytes, const RowsPainter& paint = {})
{
    TempDir dir;
    return LoadPackedBmpFile(dir.Write("ColorMap.bmp", bytes), paint);
}

// The cases below get this one for header values that are refused, and the read error for files
// whose data ends before what the header promises.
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
    const std::string good = Build({.bits = 24, .colorsUsed = 0});
    const std::string indexed = Build({.bits = 8, .colorsUsed = 0});
    const std::string masked = Build({.bits = 32, .compression = kBitFields, .colorsUsed = 0});
    std::string wrongMagic = good;
    wrongMagic[1] = 'X';
    std::string fullMask = masked;
    Put32(fullMask, kMasksAt, 0xffffffff);  // a red mask Qt cannot scale to 8 bits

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
        {"core header, width past 32767", Build({.headerSize = 12, .width = 40000, .bits = 24, .colorsUsed = 0}), kNotValid},
        {"height 0", Build({.height = 0, .bits = 24, .colorsUsed = 0}), kNotValid},
        {"two planes", Build({.planes = 2, .bits = 24, .colorsUsed = 0}), kNotValid},
        {"2 bits a pixel", Build({.bits = 2, .colorsUsed = 0}), kNotValid},
        {"0 bits a pixel", Build({.bits = 0, .colorsUsed = 0}), kNotValid},
        {"JPEG compression", Build({.bits = 24, .compression = 4, .colorsUsed = 0}), kNotValid},
        {"compression 99", Build({.bits = 24, .compression = 99, .colorsUsed = 0}), kNotValid},
        {"RLE8 on 24 bits", Build({.bits = 24, .compression = kRle8, .colorsUsed = 0}), kNotValid},
        {"RLE4 on 8 bits", Build({.bits = 8, .compression = kRle4, .colorsUsed = 0}), kNotValid},
        {"bit fields on 24 bits", Build({.bits = 24, .compression = kBitFields, .colorsUsed = 0}), kNotValid},
        {"RLE stored top row first", Build({.height = -3, .bits = 8, .compression = kRle8, .colorsUsed = 0, .pixels = std::string("\0\1", 2)}),
         kNotValid},
        {"257 colours", Build({.bits = 8, .colorsUsed = 257, .tableEntries = 257}), kNotValid},
        {"masks Qt refuses after our checks pass", fullMask, kNotValid},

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
        {"one row past the limit, top row first", Build({.width = 4096, .height = -4097, .bits = 24, .colorsUsed = 0, .pixels = ""}),
         "Bitmap image of 4096 x 4097 pixels is too large"},
        {"within the limit, rows far beyond the file", Build({.width = 4096, .height = 4096, .bits = 24, .colorsUsed = 0, .pixels = ""}), kReadError},
        {"last pixel row one byte short", Cut(good, good.size() - 1), kReadError},
        {"pixel offset beyond the file", Build({.bits = 24, .colorsUsed = 0, .pixelOffset = 100000}), kReadError},
        {"run-length data claimed beyond the file",
         Build({.bits = 8, .compression = kRle8, .dataSize = 5000, .colorsUsed = 0, .pixels = std::string("\0\1", 2)}), kReadError},
        {"run-length data missing", Build({.bits = 8, .compression = kRle8, .colorsUsed = 0, .pixels = ""}), kReadError},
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

// At the 5 x 3 size used here no two pixels are alike: red grows with x, green with y and blue
// with both, so (4,2) is 160,120,150. Flipped rows, mirrored columns or swapped channels therefore
// show up as a difference.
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
    std::string indexed = Build({.width = 5, .bits = 8, .colorsUsed = 2, .pixelOffset = 20, .pixels = indexedRows});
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
        {"32 bits, top row first", Build({.width = 5, .height = -3, .bits = 32, .colorsUsed = 0, .pixels = topDownRows}), pattern},
        {"8 bits, two colours, offset into the table", indexed, indexedExpected},
        {"trailing bytes after the rows", Saved(pattern) + std::string(1000, '\xee'), pattern},
    };
    for (const auto& c : cases) {
        QImage image;
        ASSERT_EQ(LoadMessageForBytes(c.bytes, &image), "") << c.what;
        EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), c.expected) << c.what;
    }
}

// Noise, so that a byte read from the wrong place, a row out of order or a
// channel swapped shows; padding bytes included, which must never show.
std::string Noise(std::size_t length, unsigned seed)
{
    std::string bytes(length, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 23);
    }
    return bytes;
}

// Uncompressed 24-bit pictures are read without Qt; what comes out must be
// what Qt's reader makes of the same bytes, pixel for pixel, for every shape
// and header a valid file can have.
TEST(BmpFile, TwentyFourBitPicturesAreReadAsQtReadsThem)
{
    struct Shape {
        int32_t width;
        int32_t height;
    };
    // Every row padding (widths 1 to 8), and pictures around the map window's
    // 1149 x 741 that are smaller, equal and larger, both ways up.
    std::vector<Shape> shapes;
    for (int32_t w = 1; w <= 8; ++w)
        shapes.push_back({w, w % 3 + 1});
    for (const Shape s : {Shape{1149, 741}, Shape{1148, 740}, Shape{1150, 742}, Shape{1, 1100}, Shape{1500, 2}})
        shapes.push_back(s);

    struct Header {
        const char* what;
        uint32_t size;
        std::optional<uint32_t> pixelOffset;  // right after the headers unless set
        std::size_t trailing;
    };
    const Header headers[] = {
        {"Windows 3", 40, std::nullopt, 0},
        {"OS/2 1.x", 12, std::nullopt, 0},
        {"OS/2 2.x", 64, std::nullopt, 0},
        {"Windows 4", 108, std::nullopt, 0},
        {"Windows 5", 124, std::nullopt, 0},
        {"Windows 3, a gap before the rows", 40, 54 + 37, 0},
        {"Windows 3, offset 0", 40, 0, 0},
        {"Windows 3, offset into the info header", 40, 30, 0},
        {"Windows 5, offset 54, inside its header", 124, 54, 0},
        {"Windows 3, bytes after the rows", 40, std::nullopt, 333},
    };

    unsigned seed = 0;
    for (const Header& h : headers) {
        for (const Shape& shape : shapes) {
            for (const bool topDown : {false, true}) {
                const int32_t height = topDown ? -shape.height : shape.height;
                const std::size_t rowBytes = (std::size_t(shape.width) * 3 + 3) / 4 * 4;
                std::string bytes = Build({.headerSize = h.size, .width = shape.width, .height = height, .bits = 24,
                                           .colorsUsed = 0, .pixelOffset = h.pixelOffset,
                                           .pixels = Noise(rowBytes * std::size_t(shape.height) + h.trailing + 37,
                                                           ++seed)});
                if (h.size != 12) {
                    Put32(bytes, 14 + 24, 2835 + seed);  // dots per metre, kept as Qt keeps them
                    Put32(bytes, 14 + 28, 3780);
                }
                SCOPED_TRACE(::testing::Message() << h.what << ", " << shape.width << " x " << height);
                QImage qt;
                ASSERT_TRUE(qt.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "bmp"));
                QImage ours;
                ASSERT_EQ(LoadMessageForBytes(bytes, &ours), "");
                // Packed as read, then unpacked in its own memory.
                PackedPicture packed = PackedForBytes(bytes);
                ASSERT_TRUE(packed.IsPacked());
                ASSERT_EQ(packed.Picture(), qt);
                const QImage wide = packed.TakePicture();
                EXPECT_TRUE(packed.isNull());
                ASSERT_EQ(ours, qt);
                ASSERT_EQ(wide.format(), qt.format());
                ASSERT_EQ(wide, qt);
                EXPECT_EQ(wide.dotsPerMeterX(), qt.dotsPerMeterX());
                EXPECT_EQ(wide.dotsPerMeterY(), qt.dotsPerMeterY());
            }
        }
    }
}

// An unpacked picture owns memory of its own, which its copies share until
// one is written to: every picture stays an ordinary one to paint on.
TEST(BmpFile, TwentyFourBitPicturesStayOrdinaryImages)
{
    const std::string bytes = Build({.width = 7, .height = 5, .bits = 24, .colorsUsed = 0, .pixels = Noise(24 * 5, 7)});
    QImage image;
    ASSERT_EQ(LoadMessageForBytes(bytes, &image), "");
    const QImage expected = image.copy();
    {
        QImage painted = image;
        painted.fill(Qt::red);
    }
    EXPECT_EQ(image, expected);
    image.setPixel(0, 0, qRgb(1, 2, 3));
    EXPECT_EQ(image.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(image.pixel(1, 0), expected.pixel(1, 0));

    PackedPicture packed = PackedForBytes(bytes);
    QImage copy = packed.Picture();
    copy.fill(Qt::red);
    EXPECT_EQ(packed.TakePicture(), expected);
}

// Rows packed and unpacked in one piece of memory: runs of every length
// around the group limits, pixels that differ only in one channel, rows
// that pack to almost nothing beside rows that cannot pack at all (which
// test that no row is overwritten before it is read, either way), and
// pictures a pixel or two wide.
TEST(BmpFile, PackedPicturesUnpackToTheSamePixels)
{
    using Row = std::vector<QRgb>;
    auto runs = [](std::initializer_list<int> lengths) {
        Row row;
        int colour = 0;
        for (const int n : lengths) {
            ++colour;
            for (int i = 0; i < n; ++i)
                row.push_back(n == 1 ? qRgb(colour, int(row.size()) % 256, 7) : qRgb(colour, 0, 200));
        }
        return row;
    };
    auto noise = [](int width, unsigned seed) {
        Row row;
        for (int i = 0; i < width; ++i) {
            seed = seed * 1103515245u + 12345u;
            row.push_back(qRgb(int(seed >> 8) & 255, int(seed >> 16) & 255, int(seed >> 24) & 255));
        }
        return row;
    };
    const int wide = 1 + 2 + 128 + 129 + 130 + 131 + 1 + 300 + 127 + 1 + 3;
    const struct {
        const char* what;
        std::vector<Row> rows;
    } cases[] = {
        {"runs about the group limits", {runs({1, 2, 128, 129, 130, 131, 1, 300, 127, 1, 3})}},
        {"flat rows, then rows of noise", {Row(wide, qRgb(9, 9, 9)), Row(wide, qRgb(9, 9, 9)), noise(wide, 1),
                                           noise(wide, 2), noise(wide, 3), Row(wide, qRgb(1, 2, 3))}},
        {"rows of noise, then flat rows", {noise(wide, 4), noise(wide, 5), Row(wide, qRgb(0, 0, 0)),
                                           runs({129, 129, 129, 129, 129, 308}), noise(wide, 6)}},
        {"one channel apart", {Row{qRgb(1, 2, 3), qRgb(1, 2, 4), qRgb(1, 3, 3), qRgb(2, 2, 3), qRgb(1, 2, 3)}}},
        {"one pixel wide", {Row{qRgb(1, 2, 3)}, Row{qRgb(1, 2, 3)}, Row{qRgb(4, 5, 6)}}},
        {"two pixels wide", {Row{qRgb(1, 2, 3), qRgb(1, 2, 3)}, Row{qRgb(1, 2, 3), qRgb(3, 2, 1)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int width = int(c.rows.front().size());
        QImage source(width, int(c.rows.size()), QImage::Format_RGB32);
        for (int y = 0; y < source.height(); ++y) {
            ASSERT_EQ(int(c.rows[std::size_t(y)].size()), width);
            for (int x = 0; x < width; ++x)
                source.setPixel(x, y, c.rows[std::size_t(y)][std::size_t(x)]);
        }
        for (const bool topDown : {false, true}) {
            const std::size_t rowBytes = (std::size_t(width) * 3 + 3) / 4 * 4;
            std::string pixels(rowBytes * std::size_t(source.height()), '\0');
            for (int y = 0; y < source.height(); ++y) {
                const int fileRow = topDown ? y : source.height() - 1 - y;
                for (int x = 0; x < width; ++x) {
                    const QRgb p = source.pixel(x, y);
                    char* at = pixels.data() + rowBytes * std::size_t(fileRow) + 3 * std::size_t(x);
                    at[0] = char(qBlue(p));
                    at[1] = char(qGreen(p));
                    at[2] = char(qRed(p));
                }
            }
            PackedPicture packed = PackedForBytes(Build({.width = width,
                                                         .height = topDown ? -source.height() : source.height(),
                                                         .bits = 24, .colorsUsed = 0, .pixels = pixels}));
            EXPECT_GT(packed.PackedBytes(), 0u);
            EXPECT_EQ(packed.Picture(), source);
            EXPECT_EQ(packed.TakePicture(), source);
        }
    }

    // A map of one colour waits in a sliver of its size.
    const std::size_t rowBytes = (1149 * 3 + 3) / 4 * 4;
    PackedPicture packed = PackedForBytes(Build({.width = 1149, .height = 741, .bits = 24, .colorsUsed = 0,
                                                 .pixels = std::string(rowBytes * 741, '\x50')}));
    EXPECT_LT(packed.PackedBytes(), rowBytes * 741 / 30);
    EXPECT_EQ(packed.TakePicture().pixel(1148, 740), qRgb(0x50, 0x50, 0x50));
}

TEST(BmpFile, RunLengthPixelsTheRunsSkipShowTheFirstColour)
{
    const int size = 64;
    // Bottom row: two pixels of colour 1, then end of line; then end of
    // picture. Everything else is skipped.
    const std::string runs("\x02\x01\x00\x00\x00\x01", 6);
    std::string bytes = Build({.width = size, .height = size, .bits = 8, .compression = kRle8, .colorsUsed = 2, .pixels = runs});
    Put32(bytes, kTableAt, 0x0000ff00);  // colour 0: green
    Put32(bytes, kTableAt + 4, 0x00ff0000);  // colour 1: red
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
