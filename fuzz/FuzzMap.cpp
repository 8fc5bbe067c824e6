// ColorMap.bmp through LoadBmpFile, the loader the map window uses: Talvane's
// own reader (map/BmpDecode), the page's too, held against Qt's BMP reader.
#include "fileaccess/FileAccess.h"
#include "fuzz/FuzzSupport.h"
#include "map/BmpFile.h"

#include <QImage>

namespace {

uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

bool Decode(QImage& image)
{
    try {
        image = LoadBmpFile(JoinPath(ScratchDir::Path(), "ColorMap.bmp"));
        return true;
    } catch (const BmpLoadError& e) {
        FUZZ_REQUIRE(e.what()[0] != '\0');
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    WriteInput("ColorMap.bmp", data, size);
    // What the check at start-up passes without decoding must decode when
    // the window is first shown: no fault may wait until then.
    bool decodeNow = true;
    try {
        decodeNow = CheckBmpFile(JoinPath(ScratchDir::Path(), "ColorMap.bmp")).decodeNow;
    } catch (const BmpLoadError&) {}
    QImage image;
    if (!Decode(image)) {
        FUZZ_REQUIRE(decodeNow);
        return 0;
    }
    if (size == 0) {
        FUZZ_REQUIRE(image.isNull());
        return 0;
    }
    FUZZ_REQUIRE(!image.isNull());
    FUZZ_REQUIRE(image.width() > 0 && image.height() > 0);
    FUZZ_REQUIRE(int64_t(image.width()) * image.height() <= kMaxBmpPixels);

    // A picture that loaded is the size its header gives, rows counted
    // either way up; the pixel-to-game scale depends on it. The checks that
    // let it through guarantee the header bytes are there.
    FUZZ_REQUIRE(size >= 26);
    const bool core = U32(data + 14) == 12;
    const int64_t width = core ? int16_t(U16(data + 18)) : int32_t(U32(data + 18));
    const int64_t height = core ? int16_t(U16(data + 20)) : int32_t(U32(data + 22));
    FUZZ_REQUIRE(image.width() == width);
    FUZZ_REQUIRE(image.height() == (height < 0 ? -height : height));

    // Read every byte here, in instrumented code: Qt itself is not, so a
    // picture whose rows are shorter than they claim shows up only now.
    unsigned sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (qsizetype x = 0; x < image.bytesPerLine(); ++x)
            sum += row[x];
    }
    static volatile unsigned sink;
    sink = sum;
    (void)sink;

    // The window paints its markers on the picture in 32-bit colour. Compared
    // only in that form: an indexed picture may hold indices past its colour
    // table, which the conversion turns black but QImage::operator== looks up.
    const QImage shown = image.convertToFormat(QImage::Format_RGB32);
    FUZZ_REQUIRE(!shown.isNull() && shown.size() == image.size());

    // Pixels the file does not set must not come from leftover memory, so a
    // second read gives the same picture.
    QImage again;
    FUZZ_REQUIRE(Decode(again));
    FUZZ_REQUIRE(again.convertToFormat(QImage::Format_RGB32) == shown);
    // The check at start-up lets through what loads, and says whether the
    // pixels must be decoded then for their faults to be told then.
    const BmpCheck check = CheckBmpFile(JoinPath(ScratchDir::Path(), "ColorMap.bmp"));
    FUZZ_REQUIRE(!check.empty);

    // The picture is what Qt's own reader makes of the same bytes.
    // Run-length pictures are one exception: the runs go onto a cleared
    // picture, where Qt leaves the skipped pixels as memory held them. Colour masks and 16-bit pixels are the other
    // before Qt 6.8, whose way of widening a colour field to 8 bits Talvane follows on every Qt.
    const uint32_t compression = core ? 0 : U32(data + 30);
    const uint32_t bits = core ? U16(data + 24) : U16(data + 28);
    const bool masked = compression == 3 || bits == 16;
    if (compression != 1 && compression != 2) {
        QImage qt;
        FUZZ_REQUIRE(qt.loadFromData(data, int(size), "bmp"));
        if (!masked || QT_VERSION >= QT_VERSION_CHECK(6, 8, 0))
            FUZZ_REQUIRE(qt.convertToFormat(QImage::Format_RGB32) == shown);
        FUZZ_REQUIRE(qt.dotsPerMeterX() == image.dotsPerMeterX() && qt.dotsPerMeterY() == image.dotsPerMeterY());
    }
    return 0;
}
