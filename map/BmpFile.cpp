#include "map/BmpFile.h"

#include "fileaccess/FileAccess.h"

#include <QByteArray>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kNotValid = "Bitmap image is not valid";
constexpr const char* kReadError = "Stream read error";

constexpr int64_t kFileHeaderSize = 14;
// The info header sizes Qt's reader understands: OS/2 1.x, Windows 3.x,
// OS/2 2.x, Windows 4 and 5. Anything else it would refuse without saying why.
constexpr uint32_t kCoreHeader = 12;
constexpr uint32_t kV4Header = 108;
constexpr std::array<uint32_t, 5> kKnownHeaders = {kCoreHeader, 40, 64, kV4Header, 124};
constexpr int64_t kMaskBytes = 12;
constexpr int64_t kMaxColors = 256;
// Enough for the longest file header, info header, masks and colour table.
constexpr std::size_t kHeadBytes = std::size_t(kFileHeaderSize + 124 + kMaskBytes + kMaxColors * 4);
// Qt refuses to allocate more than this for one picture. kMaxBmpPixels in
// 32-bit pixels is 64 MB, so this only ever stops a picture we let through
// by mistake.
constexpr int kAllocationLimitMb = 128;

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

uint32_t U16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32(const unsigned char* p) { return U16(p) | U16(p + 2) << 16; }

// A colour held in some bits of a 16- or 32-bit pixel, turned into 8 bits as
// Qt 6.8 turns it: a field wider than 8 bits keeps its top 8, a narrower one
// repeats its bits to fill 8, so that all ones is 255.
class Channel {
public:
    explicit Channel(uint32_t mask = 0) : mask_(mask)
    {
        uint32_t low = mask;
        while (low >= 0x100 || (low != 0 && (low & 1) == 0)) {
            low >>= 1;
            ++shift_;
        }
        while (low != 0 && missing_ != 0) {
            --missing_;
            low >>= 1;
        }
    }

    uint32_t Of(uint32_t pixel) const
    {
        const uint32_t value = (pixel & mask_) >> shift_;
        // No bits (a mask of 0) or all 8 need no filling.
        if (missing_ % 8 == 0)
            return value;
        uint32_t filled = 8 - missing_;
        uint32_t result = value << missing_;
        do {
            result |= result >> filled;
            filled <<= 1;
        } while (filled < 8);
        return result;
    }

    bool Empty() const { return mask_ == 0; }

private:
    uint32_t mask_;
    uint32_t shift_ = 0;
    uint32_t missing_ = 8;
};

struct PixelLayout {
    int32_t width = 0;
    int32_t height = 0;
    // Run-length rows, whose damage (runs that run off the picture) only
    // Qt's decoding finds.
    bool runLength = false;
    // 16-bit pixels and bit fields are decoded here rather than by Qt: Qt 6.4
    // showed a field wider than 8 bits as black and a narrower one short of
    // full brightness, and later versions do neither, so a map picture would
    // look different from one Qt to the next.
    bool masked = false;
    uint32_t bits = 0;
    int64_t pixelStart = 0;
    int64_t rowBytes = 0;
    Channel red, green, blue, alpha;
    // The resolution as the header gives it (0: none given), kept as Qt keeps it.
    int32_t dotsPerMeterX = 0;
    int32_t dotsPerMeterY = 0;
};

// The red, green, blue and alpha masks of a bit-field picture. They follow a
// Windows 3 or OS/2 2.x header and are part of a Windows 4 or 5 one, which
// alone has the alpha mask (0 otherwise).
std::array<uint32_t, 4> Masks(const unsigned char* head, uint32_t headerSize)
{
    const bool inHeader = headerSize >= kV4Header;
    const unsigned char* at = head + kFileHeaderSize + (inHeader ? 40 : headerSize);
    return {U32(at), U32(at + 4), U32(at + 8), inHeader ? U32(at + 12) : 0};
}

void Need(int64_t fileSize, int64_t end)
{
    if (fileSize < end)
        throw BmpLoadError(kReadError);
}

// Every check Qt's reader makes silently, and the ones it leaves out, in the
// order the file is read: a file that ends before a field is cut short, a
// field that is there but wrong makes the file no bitmap.
PixelLayout CheckHeaders(const unsigned char* head, std::size_t headLength, int64_t fileSize)
{
    if (std::memcmp(head, "BM", std::min<std::size_t>(headLength, 2)) != 0)
        throw BmpLoadError(kNotValid);
    Need(fileSize, kFileHeaderSize + 4);
    const int64_t pixelOffset = U32(head + 10);
    const uint32_t headerSize = U32(head + 14);
    if (std::find(kKnownHeaders.begin(), kKnownHeaders.end(), headerSize) == kKnownHeaders.end())
        throw BmpLoadError(kNotValid);
    Need(fileSize, kFileHeaderSize + headerSize);

    const unsigned char* info = head + kFileHeaderSize;
    int64_t width = 0;
    int64_t height = 0;
    uint32_t planes = 0;
    uint32_t bits = 0;
    uint32_t compression = kRgb;
    uint32_t dataSize = 0;
    uint32_t colorsUsed = 0;
    if (headerSize == kCoreHeader) {
        // Qt reads these as signed, so a "width" of 40000 is no picture to it.
        width = int16_t(U16(info + 4));
        height = int16_t(U16(info + 6));
        planes = U16(info + 8);
        bits = U16(info + 10);
    } else {
        width = int32_t(U32(info + 4));
        height = int32_t(U32(info + 8));
        planes = U16(info + 12);
        bits = U16(info + 14);
        compression = U32(info + 16);
        dataSize = U32(info + 20);
        colorsUsed = U32(info + 32);
    }

    const bool bitsExist = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const bool runLength = compression == kRle8 || compression == kRle4;
    const bool compressionFits = compression == kRgb || (compression == kRle8 && bits == 8) ||
                                 (compression == kRle4 && bits == 4) ||
                                 (compression == kBitFields && (bits == 16 || bits == 32));
    // Run-length rows are always stored bottom row first; a "top-down" one
    // is a writer's mistake that Qt would turn upside down without a word.
    if (width <= 0 || height == 0 || planes != 1 || !bitsExist || !compressionFits || (runLength && height < 0))
        throw BmpLoadError(kNotValid);
    int64_t colors = 0;
    if (bits <= 8) {
        colors = colorsUsed != 0 ? int64_t(colorsUsed) : int64_t(1) << bits;
        if (colors > kMaxColors)
            throw BmpLoadError(kNotValid);
    }
    const int64_t rows = height < 0 ? -height : height;
    if (width * rows > kMaxBmpPixels)
        throw BmpLoadError("Bitmap image of " + std::to_string(width) + " x " + std::to_string(rows) +
                           " pixels is too large");

    int64_t headersEnd = kFileHeaderSize + headerSize;
    if (compression == kBitFields && headerSize < kV4Header)
        headersEnd += kMaskBytes;
    headersEnd += colors * (headerSize == kCoreHeader ? 3 : 4);
    Need(fileSize, headersEnd);
    // A mask that takes all 32 bits of a pixel leaves no bit for any other
    // colour: no writer means that. Qt 6.4 refuses such a picture and later
    // versions keep its top 8 bits, so the rule is kept here, the same
    // whichever Qt the system has.
    const std::array<uint32_t, 4> masks =
        compression == kBitFields ? Masks(head, headerSize) : std::array<uint32_t, 4>{};
    if (std::find(masks.begin(), masks.end(), 0xffffffffu) != masks.end())
        throw BmpLoadError(kNotValid);

    // Qt starts the rows at the stated offset only when it lies beyond the
    // colour table, and right after the table otherwise.
    const int64_t pixelStart = std::max(pixelOffset, headersEnd);
    const int64_t rowBytes = (width * bits + 31) / 32 * 4;
    if (runLength) {
        // The shortest run-length picture is the two-byte end code.
        Need(fileSize, pixelStart + std::max<int64_t>(dataSize, 2));
    } else {
        Need(fileSize, pixelStart + rowBytes * rows);
    }
    PixelLayout layout;
    layout.width = int32_t(width);
    layout.height = int32_t(height);
    layout.runLength = runLength;
    layout.masked = compression == kBitFields || bits == 16;
    layout.bits = bits;
    layout.pixelStart = pixelStart;
    layout.rowBytes = rowBytes;
    if (headerSize != kCoreHeader) {
        layout.dotsPerMeterX = int32_t(U32(info + 24));
        layout.dotsPerMeterY = int32_t(U32(info + 28));
    }
    if (compression == kBitFields) {
        layout.red = Channel(masks[0]);
        layout.green = Channel(masks[1]);
        layout.blue = Channel(masks[2]);
        layout.alpha = Channel(masks[3]);
    } else if (bits == 16) {
        // Five bits each, the top one unused.
        layout.red = Channel(0x7c00);
        layout.green = Channel(0x03e0);
        layout.blue = Channel(0x001f);
    }
    return layout;
}

// Why the file could not be opened or read, in the words the user needs to
// find it.
BmpLoadError CannotOpen(const std::string& path, const FileAccessError& e)
{
    if (e.NotAFile())
        return BmpLoadError(kNotValid);
    return BmpLoadError("Cannot open file \"" + path + "\". " + SystemReason(e.Code()));
}

// The map file, open for Qt's reader. The headers are checked and the pixels
// decoded through this one open file, which the reader reads as it needs,
// so the file is never held whole beside its picture.
class MapFile {
public:
    explicit MapFile(const std::string& path)
    try : input_(path) {
        if (!device_.open(input_.Handle(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            throw BmpLoadError(kReadError);
    } catch (const FileAccessError& e) {
        throw CannotOpen(path, e);
    }

    bool Empty() const { return device_.size() == 0; }

    PixelLayout Check()
    {
        const int64_t size = device_.size();
        const QByteArray head = device_.peek(qint64(kHeadBytes));
        // A file that shrank since it was measured is judged by what could be read.
        const int64_t wanted = std::min<int64_t>(size, int64_t(kHeadBytes));
        return CheckHeaders(reinterpret_cast<const unsigned char*>(head.constData()), std::size_t(head.size()),
                            head.size() < wanted ? head.size() : size);
    }

    QImage Decode(const PixelLayout& layout)
    {
        if (layout.masked)
            return DecodeMasked(layout);
        QImageReader reader(&device_, "bmp");
        reader.setAllocationLimit(kAllocationLimitMb);
        QImage image;
        if (layout.runLength) {
            // Qt decodes runs into the picture it is given when the size and
            // format match, and leaves the pixels that the runs skip as they
            // were: cleared here, they show the first colour of the table as
            // Windows shows them, rather than leftover memory.
            image = QImage(layout.width, layout.height, QImage::Format_Indexed8);
            if (image.isNull())
                throw BmpLoadError(kNotValid);
            image.setColorCount(int(kMaxColors));
            image.fill(0);
        }
        if (!reader.read(&image) || image.isNull())
            throw BmpLoadError(kNotValid);
        return image;
    }

private:
    QImage DecodeMasked(const PixelLayout& layout)
    {
        const int rows = std::abs(layout.height);
        QImage image(layout.width, rows, layout.alpha.Empty() ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        if (image.isNull() || !device_.seek(layout.pixelStart))
            throw BmpLoadError(kNotValid);
        // Qt leaves its own default where the header gives 0.
        if (layout.dotsPerMeterX != 0)
            image.setDotsPerMeterX(layout.dotsPerMeterX);
        if (layout.dotsPerMeterY != 0)
            image.setDotsPerMeterY(layout.dotsPerMeterY);
        QByteArray row(qsizetype(layout.rowBytes), Qt::Uninitialized);
        const int bytesPerPixel = int(layout.bits / 8);
        for (int r = 0; r < rows; ++r) {
            if (device_.read(row.data(), row.size()) != row.size())
                throw BmpLoadError(kReadError);
            // Rows are stored bottom row first unless the height is negative.
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(layout.height < 0 ? r : rows - 1 - r));
            const auto* in = reinterpret_cast<const unsigned char*>(row.constData());
            for (int x = 0; x < layout.width; ++x, in += bytesPerPixel) {
                const uint32_t pixel = bytesPerPixel == 2 ? U16(in) : U32(in);
                out[x] = qRgba(int(layout.red.Of(pixel)), int(layout.green.Of(pixel)), int(layout.blue.Of(pixel)),
                               layout.alpha.Empty() ? 0xff : int(layout.alpha.Of(pixel)));
            }
        }
        return image;
    }

    InputFile input_;
    QFile device_;
};

}  // namespace

BmpCheck CheckBmpFile(const std::string& path)
{
    MapFile file(path);
    if (file.Empty())
        return {.empty = true};
    return {.empty = false, .decodeNow = file.Check().runLength};
}

QImage LoadBmpFile(const std::string& path)
{
    MapFile file(path);
    if (file.Empty())
        return {};
    return file.Decode(file.Check());
}
