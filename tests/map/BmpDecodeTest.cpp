// Talvane's own reader, which the map window and the page use, against Qt's
// reader as the map window used it before: for every layout the map accepts
// and every damaged picture of the hostile corpus, the same message, or the
// same size and the very same pixels as the window shows them. Qt's reader
// is asked only about what passes the header checks, which are Talvane's.
#include "map/BmpDecode.h"
#include "map/BmpFile.h"
#include "support/TempDir.h"
#include "tools/BmpBytes.h"
#include "tools/HostileBmps.h"

#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

struct Read {
    std::string message;  // "" when it loads
    int width = 0;
    int height = 0;
    std::vector<uint32_t> shown;  // as the window shows them: opaque, top row first
};

Read Failed(const std::string& message)
{
    Read r;
    r.message = message;
    return r;
}

// The pixels a picture shows, as 32-bit RGB rows, top row first.
Read Shown(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    Read r;
    r.width = image.width();
    r.height = image.height();
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        r.shown.insert(r.shown.end(), row, row + image.width());
    }
    return r;
}

Read Shown(const BmpPixels& p)
{
    Read r;
    r.width = p.width;
    r.height = p.height;
    r.shown = p.argb;
    for (uint32_t& c : r.shown)
        c |= 0xff000000u;
    return r;
}

uint32_t U16(const std::string& b, std::size_t at) { return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8; }
uint32_t U32(const std::string& b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// Whether Qt's own reader decodes the pixels as the window shows them: not
// 16-bit pixels or colour masks before Qt 6.8, which widened some fields to
// 8 bits otherwise.
bool QtDecodesAsShown(const std::string& bytes)
{
    const bool core = U32(bytes, 14) == 12;
    const uint32_t bits = core ? U16(bytes, 24) : U16(bytes, 28);
    const uint32_t compression = core ? 0 : U32(bytes, 30);
    return QT_VERSION >= QT_VERSION_CHECK(6, 8, 0) || (compression != kBitFields && bits != 16);
}

// What the window showed when Qt decoded what the checks let through. Runs
// went onto a cleared picture, so that the pixels they skip show the first
// colour rather than leftover memory.
Read Qt(const std::string& path, const std::string& bytes)
{
    try {
        if (CheckBmpFile(path).empty)
            return {};
    } catch (const BmpLoadError& e) {
        return Failed(e.what());
    }
    QImageReader reader(QString::fromStdString(path), "bmp");
    reader.setAllocationLimit(128);
    QImage image;
    const uint32_t compression = U32(bytes, 14) == 12 ? 0 : U32(bytes, 30);
    if (compression == kRle8 || compression == kRle4) {
        image = QImage(int(U32(bytes, kWidthAt)), int(U32(bytes, kHeightAt)), QImage::Format_Indexed8);
        image.setColorCount(256);
        image.fill(0);
    }
    if (!reader.read(&image))
        return Failed("Bitmap image is not valid");
    return Shown(image);
}

Read Desktop(const std::string& path)
{
    try {
        return Shown(LoadBmpFile(path));
    } catch (const BmpLoadError& e) {
        return Failed(e.what());
    }
}

template <class F> Read Ours(F decode)
{
    try {
        return Shown(decode());
    } catch (const BmpLoadError& e) {
        return Failed(e.what());
    }
}

// The readings of `bytes` agree: Qt's, the window's, ours from the file and
// ours from memory. Returns what Qt read.
Read ExpectSameAsDesktop(const std::string& what, const std::string& bytes)
{
    TempDir dir;
    const std::string path = dir.Write("ColorMap.bmp", bytes);
    const Read desktop = Qt(path, bytes);
    const Read window = Desktop(path);
    const Read fromFile = Ours([&] { return DecodeBmpFile(path); });
    const Read fromMemory =
        Ours([&] { return DecodeBmp(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()); });
    const bool pixelsKnown = desktop.message.empty() && !bytes.empty() && QtDecodesAsShown(bytes);
    for (const Read* ours : {&window, &fromFile, &fromMemory}) {
        const char* how = ours == &window ? "by the window" : ours == &fromFile ? "from the file" : "from memory";
        EXPECT_EQ(ours->message, desktop.message) << what << ", " << how;
        if (!pixelsKnown)
            continue;
        EXPECT_EQ(ours->width, desktop.width) << what << ", " << how;
        EXPECT_EQ(ours->height, desktop.height) << what << ", " << how;
        if (ours->shown != desktop.shown) {
            std::size_t i = 0;
            while (i < ours->shown.size() && i < desktop.shown.size() && ours->shown[i] == desktop.shown[i])
                ++i;
            ADD_FAILURE() << what << ", " << how << ": pixels differ first at " << i << " of " << desktop.shown.size();
        }
    }
    return desktop;
}

TEST(BmpDecode, EveryHostilePictureReadsAsOnTheDesktop)
{
    for (const HostileBmp& c : HostileBmps()) {
        const Read r = ExpectSameAsDesktop(c.file + " (" + c.what + ")", c.bytes);
        // The corpus's own verdict, as the box shows it.
        EXPECT_EQ(r.message.empty() ? kBmpNoBox : r.message + ".", c.expected) << c.file;
    }
}

std::string RandomBytes(std::mt19937& random, std::size_t n)
{
    std::string s(n, '\0');
    for (char& c : s)
        c = char(random() & 0xff);
    return s;
}

TEST(BmpDecode, EveryLayoutGivesTheDesktopsPixels)
{
    std::mt19937 random(20240611);
    const auto rows = [&](const Layout& l) {
        const std::size_t rowBytes = (std::size_t(l.width) * l.bits + 31) / 32 * 4;
        return RandomBytes(random, rowBytes * std::size_t(l.height < 0 ? -l.height : l.height));
    };
    struct Case {
        std::string what;
        Layout layout;
    };
    std::vector<Case> cases;
    // Every depth, each way up, on widths that end mid-byte and mid-word,
    // with tables full, short (indexes past them) and as the depth implies.
    for (const uint32_t header : {12u, 40u, 64u, 108u, 124u})
        for (const int32_t width : {1, 5, 13})
            for (const int32_t height : {3, -3})
                for (const uint32_t bits : {1u, 4u, 8u, 16u, 24u, 32u})
                    for (const uint32_t colors : {0u, 1u, 3u, 200u}) {
                        if (bits > 8 && colors != 0)
                            continue;
                        if (bits == 1 && colors == 200)
                            continue;
                        Layout l{.headerSize = header,
                                 .width = width,
                                 .height = height,
                                 .bits = bits,
                                 .colorsUsed = header == 12 ? 0 : colors};
                        cases.push_back({"header " + std::to_string(header) + ", " + std::to_string(width) + " x " +
                                             std::to_string(height) + ", " + std::to_string(bits) + " bits, " +
                                             std::to_string(l.colorsUsed) + " colours",
                                         l});
                    }
    // Colour masks, narrow, wide, overlapping and with alpha.
    const struct {
        uint32_t bits;
        uint32_t header;
        uint32_t masks[4];
    } fields[] = {
        {16, 40, {0xf800, 0x07e0, 0x001f, 0}},
        {16, 40, {0x7c00, 0x03e0, 0x001f, 0}},
        {16, 108, {0x0f00, 0x00f0, 0x000f, 0xf000}},
        {32, 40, {0x00ff0000, 0x0000ff00, 0x000000ff, 0}},
        {32, 40, {0x3ff00000, 0x000ffc00, 0x000003ff, 0}},
        {32, 124, {0xff000000, 0x00ff0000, 0x0000ff00, 0xff}},
        {32, 40, {0xffff0000, 0x0000ff00, 0, 0}},
        {32, 108, {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}},
    };
    for (const auto& f : fields)
        for (const int32_t height : {4, -4}) {
            Layout l{.headerSize = f.header,
                     .width = 7,
                     .height = height,
                     .bits = f.bits,
                     .compression = kBitFields,
                     .colorsUsed = 0};
            std::copy(std::begin(f.masks), std::end(f.masks), l.masks);
            cases.push_back({"bit fields, " + std::to_string(f.bits) + " bits, header " + std::to_string(f.header), l});
        }
    for (Case& c : cases) {
        c.layout.pixels = rows(c.layout);
        std::string bytes = Build(c.layout);
        // Colour tables of random colours.
        const std::size_t tableAt = 14 + c.layout.headerSize;
        const std::size_t entry = c.layout.headerSize == 12 ? 3 : 4;
        const uint32_t colors = c.layout.bits > 8 ? 0 : c.layout.colorsUsed ? c.layout.colorsUsed : 1u << c.layout.bits;
        for (std::size_t i = 0; i < colors * entry; ++i)
            bytes[tableAt + i] = char(random() & 0xff);
        ExpectSameAsDesktop(c.what, bytes);
    }
}

TEST(BmpDecode, RunLengthStreamsGiveTheDesktopsPixels)
{
    // Random codes, so every kind turns up on every row: runs and literals
    // off the row and off the picture, jumps past the edges, early ends of
    // line and picture. Zeros after them end every code the file began, as
    // the hostile corpus's cut streams do not.
    std::mt19937 random(7);
    for (int i = 0; i < 400; ++i) {
        const uint32_t bits = i % 2 ? 4 : 8;
        const int32_t width = 1 + int32_t(random() % 17);
        const int32_t height = 1 + int32_t(random() % 9);
        std::string stream = RandomBytes(random, random() % 300);
        // Mostly small counts and codes, so that rows are reached and left.
        for (char& c : stream)
            if (random() % 3 != 0)
                c = char(random() % 5);
        Layout l{.width = width,
                 .height = height,
                 .bits = bits,
                 .compression = bits == 4 ? kRle4 : kRle8,
                 .colorsUsed = 1 + uint32_t(random() % 16),
                 .pixels = stream + std::string(600, '\0')};
        std::string bytes = Build(l);
        for (std::size_t b = 0; b < l.colorsUsed * 4; ++b)
            bytes[kTableAt + b] = char(random() & 0xff);
        ExpectSameAsDesktop("stream " + std::to_string(i) + ", " + std::to_string(bits) + " bits, " +
                                std::to_string(width) + " x " + std::to_string(height),
                            bytes);
    }
}

// Where the file ends inside a code that needs one more byte, Qt's reader
// draws whatever its memory held; here such a code draws nothing, and its
// pixels keep the first colour as the ones no code reaches.
TEST(BmpDecode, RunCodesCutByTheEndOfTheFileDrawNothing)
{
    const struct {
        const char* what;
        uint32_t bits;
        std::string stream;
        std::vector<uint32_t> bottomRow;  // colour indexes; the row above is all 0
    } cases[] = {
        {"RLE8, a run's colour missing", 8, std::string("\x02\x01\x03", 3), {1, 1, 0, 0}},
        {"RLE4, the last of 3 literal pixels missing", 4, std::string("\x00\x03\x12", 3), {1, 2, 0, 0}},
    };
    const uint32_t palette[] = {0xff00ff00u, 0xffff0000u, 0xff0000ffu};
    for (const auto& c : cases) {
        std::string bytes = Build({.width = 4,
                                   .height = 2,
                                   .bits = c.bits,
                                   .compression = c.bits == 4 ? kRle4 : kRle8,
                                   .colorsUsed = 3,
                                   .pixels = c.stream});
        for (int i = 0; i < 3; ++i)
            Put32(bytes, kTableAt + 4 * std::size_t(i), palette[i] & 0xffffff);
        std::vector<uint32_t> expected(4, palette[0]);
        for (const uint32_t index : c.bottomRow)
            expected.push_back(palette[index]);
        const BmpPixels read = DecodeBmp(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        EXPECT_EQ(read.argb, expected) << c.what;
    }
}

TEST(BmpDecode, TheSampleMapGivesTheDesktopsPixels)
{
    std::ifstream in(TALVANE_SAMPLE_DATA "/ColorMap.bmp", std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(bytes.empty());
    const Read r = ExpectSameAsDesktop("the sample map", bytes);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.width, 1149);
    EXPECT_EQ(r.height, 741);
}

}  // namespace
