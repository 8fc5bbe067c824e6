#include "map/BmpDecode.h"

#include "fileaccess/FileAccess.h"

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

constexpr uint32_t kOpaque = 0xff000000u;
constexpr uint32_t kBlack = kOpaque;
constexpr uint32_t kWhite = 0xffffffffu;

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
        return result & 0xff;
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
    // decoding finds.
    bool runLength = false;
    // 16-bit pixels and bit fields: widened to 8 bits a colour by Channel.
    // Qt 6.4 showed a field wider than 8 bits as black and a narrower one
    // short of full brightness, and later versions do neither.
    bool masked = false;
    uint32_t bits = 0;
    uint32_t compression = kRgb;
    int64_t pixelStart = 0;
    int64_t rowBytes = 0;
    // The colour table: where it starts, its entries and their size.
    int64_t tableStart = 0;
    int colors = 0;
    int colorBytes = 4;
    Channel red, green, blue, alpha;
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
// field that is there but wrong makes the file no bitmap. `head` holds the
// file's first bytes, all of them up to kHeadBytes.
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
    const int64_t tableStart = headersEnd;
    const int colorBytes = headerSize == kCoreHeader ? 3 : 4;
    headersEnd += colors * colorBytes;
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
    layout.compression = compression;
    layout.pixelStart = pixelStart;
    layout.rowBytes = rowBytes;
    layout.tableStart = tableStart;
    layout.colors = int(colors);
    layout.colorBytes = colorBytes;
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

// The pixel data, from memory or read from the open file a block at a time,
// so that a long run-length stream is never held whole.
class Stream {
public:
    Stream(const unsigned char* data, std::size_t size) : at_(data), end_(data + size) {}
    explicit Stream(InputFile& file) : file_(&file), block_(64 * 1024) {}

    bool Get(unsigned char& c)
    {
        if (at_ == end_ && !Refill())
            return false;
        c = *at_++;
        return true;
    }

    void Skip()
    {
        unsigned char ignored;
        Get(ignored);
    }

    std::size_t Read(unsigned char* into, std::size_t bytes)
    {
        std::size_t done = 0;
        while (done < bytes && (at_ != end_ || Refill())) {
            const std::size_t n = std::min(bytes - done, std::size_t(end_ - at_));
            std::memcpy(into + done, at_, n);
            at_ += n;
            done += n;
        }
        return done;
    }

private:
    bool Refill()
    {
        if (!file_)
            return false;
        std::size_t got = 0;
        try {
            got = file_->Read(block_.data(), block_.size());
        } catch (const FileAccessError&) {
            throw BmpLoadError(kReadError);
        }
        at_ = block_.data();
        end_ = at_ + got;
        return got != 0;
    }

    const unsigned char* at_ = nullptr;
    const unsigned char* end_ = nullptr;
    InputFile* file_ = nullptr;
    std::vector<unsigned char> block_;
};

// The colour of each index as the window shows it. Qt shows an index past an
// 8-bit table black, and a 1-bit picture's missing second colour white.
std::array<uint32_t, 256> Palette(const PixelLayout& l, const unsigned char* head)
{
    std::array<uint32_t, 256> palette;
    palette.fill(kBlack);
    for (int i = 0; i < l.colors; ++i) {
        const unsigned char* c = head + l.tableStart + int64_t(i) * l.colorBytes;
        palette[std::size_t(i)] = kOpaque | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
    }
    if (l.bits == 1 && l.colors < 2)
        palette[1] = kWhite;
    return palette;
}

// Run-length codes into one index a pixel, rows `stride` bytes apart as Qt
// lays them out. Qt's bounds are kept as they are, wherever they lead: a run
// is cut at the end of the bottom row only, so one on a higher row goes on
// into the rows below it, and a run cut short leaves the rest of its literal
// bytes to be read as codes. The pixels no code reaches keep index 0. Where
// the file ends inside a code, Qt repeats the byte it read before for 4-bit
// literals and colours, which is kept; a missing 8-bit run colour or last
// 4-bit literal would be whatever its memory held, and draws nothing here.
void DecodeRuns(const PixelLayout& l, Stream& in, std::vector<unsigned char>& index, int64_t stride)
{
    const int64_t w = l.width;
    const int64_t h = l.height;
    const int64_t end = (h - 1) * stride + w;
    const bool four = l.bits == 4;
    int64_t x = 0;
    int64_t y = 0;
    int64_t p = (h - 1) * stride;
    unsigned char b = 0;
    while (y < h) {
        if (!in.Get(b))
            break;
        if (b == 0) {
            if (!in.Get(b) || b == 1)
                break;
            if (b == 0) {  // end of line
                x = 0;
                ++y;
                p = (h - y - 1) * stride;
            } else if (b == 2) {  // a jump right and up
                unsigned char step = 0;
                if (in.Get(step))
                    x += step;
                if (in.Get(step))
                    y += step;
                if (x >= w)
                    x = w - 1;
                if (y >= h)
                    y = h - 1;
                p = (h - y - 1) * stride + x;
            } else {  // literal pixels
                const int64_t n = std::min<int64_t>(b, end - p);
                b = (unsigned char)n;
                if (!four) {
                    if (in.Read(index.data() + p, std::size_t(n)) != std::size_t(n))
                        throw BmpLoadError(kNotValid);
                    if (n & 1)
                        in.Skip();
                    p += n;
                } else {
                    for (int64_t i = 0; i < n / 2; ++i) {
                        in.Get(b);
                        index[std::size_t(p++)] = b >> 4;
                        index[std::size_t(p++)] = b & 0x0f;
                    }
                    if (n & 1) {
                        unsigned char last = 0;
                        if (in.Get(last))
                            index[std::size_t(p)] = last >> 4;
                        ++p;
                    }
                    if ((((n & 3) + 1) & 2) == 2)
                        in.Skip();
                }
                x += n;
            }
        } else {  // a run of one index, or of two taking turns
            const int64_t n = std::min<int64_t>(b, end - p);
            b = (unsigned char)n;
            if (!four) {
                unsigned char c = 0;
                if (in.Get(c))
                    std::memset(index.data() + p, c, std::size_t(n));
            } else {
                in.Get(b);
                for (int64_t i = 0; i < n; ++i)
                    index[std::size_t(p + i)] = (i & 1) ? b & 0x0f : b >> 4;
            }
            x += n;
            p += n;
        }
    }
}

BmpPixels Decode(const PixelLayout& l, const unsigned char* head, Stream& in)
{
    BmpPixels out;
    const int64_t rows = std::abs(int64_t(l.height));
    out.width = l.width;
    out.height = int32_t(rows);
    out.alpha = l.masked && !l.alpha.Empty();
    out.dotsPerMeterX = l.dotsPerMeterX;
    out.dotsPerMeterY = l.dotsPerMeterY;
    out.argb.resize(std::size_t(int64_t(l.width) * rows));
    const std::array<uint32_t, 256> palette = Palette(l, head);

    if (l.runLength) {
        const int64_t stride = (int64_t(l.width) + 3) / 4 * 4;
        std::vector<unsigned char> index(std::size_t(stride * rows), 0);
        DecodeRuns(l, in, index, stride);
        for (int64_t y = 0; y < rows; ++y)
            for (int64_t x = 0; x < l.width; ++x)
                out.argb[std::size_t(y * l.width + x)] = palette[index[std::size_t(y * stride + x)]];
        return out;
    }

    std::vector<unsigned char> row(std::size_t(l.rowBytes));
    for (int64_t r = 0; r < rows; ++r) {
        if (in.Read(row.data(), row.size()) != row.size())
            throw BmpLoadError(kReadError);
        // Rows are stored bottom row first unless the height is negative.
        uint32_t* to = out.argb.data() + (l.height < 0 ? r : rows - 1 - r) * l.width;
        const unsigned char* from = row.data();
        for (int64_t x = 0; x < l.width; ++x) {
            switch (l.bits) {
            case 1:
                to[x] = palette[(from[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                to[x] = palette[(from[x / 2] >> (x % 2 ? 0 : 4)) & 0x0f];
                break;
            case 8:
                to[x] = palette[from[x]];
                break;
            case 24:
                to[x] = kOpaque | uint32_t(from[3 * x + 2]) << 16 | uint32_t(from[3 * x + 1]) << 8 | from[3 * x];
                break;
            default: {
                const unsigned char* at = from + x * (l.bits / 8);
                if (!l.masked) {
                    to[x] = kOpaque | uint32_t(at[2]) << 16 | uint32_t(at[1]) << 8 | at[0];
                    break;
                }
                const uint32_t pixel = l.bits == 16 ? U16(at) : U32(at);
                const uint32_t alpha = out.alpha ? l.alpha.Of(pixel) : 0xff;
                to[x] = alpha << 24 | l.red.Of(pixel) << 16 | l.green.Of(pixel) << 8 | l.blue.Of(pixel);
            }
            }
        }
    }
    return out;
}

// Why the file could not be opened or read, in the words the user needs to
// find it.
BmpLoadError CannotOpen(const std::string& path, const FileAccessError& e)
{
    if (e.NotAFile())
        return BmpLoadError(kNotValid);
    return BmpLoadError("Cannot open file \"" + path + "\". " + SystemReason(e.Code()));
}

// The map file, open, with its first bytes read: the headers are checked and
// the pixels decoded through this one open file.
class MapFile {
public:
    explicit MapFile(const std::string& path)
    try : input_(path), size_(input_.Size()) {
        head_.resize(kHeadBytes);
        head_.resize(input_.Read(head_.data(), head_.size()));
    } catch (const FileAccessError& e) {
        throw CannotOpen(path, e);
    }

    bool Empty() const { return size_ == 0; }

    PixelLayout Check() const
    {
        // A file that shrank since it was measured is judged by what could be read.
        const int64_t wanted = std::min<int64_t>(size_, int64_t(kHeadBytes));
        return CheckHeaders(head_.data(), head_.size(), int64_t(head_.size()) < wanted ? head_.size() : size_);
    }

    BmpPixels Decode()
    {
        const PixelLayout layout = Check();
        try {
            input_.SeekTo(layout.pixelStart);
        } catch (const FileAccessError&) {
            throw BmpLoadError(kReadError);
        }
        Stream in(input_);
        return ::Decode(layout, head_.data(), in);
    }

private:
    InputFile input_;
    int64_t size_;
    std::vector<unsigned char> head_;
};

}  // namespace

BmpCheck CheckBmpFile(const std::string& path)
{
    const MapFile file(path);
    if (file.Empty())
        return {.empty = true};
    return {.empty = false, .decodeNow = file.Check().runLength};
}

BmpPixels DecodeBmp(const unsigned char* bytes, std::size_t size)
{
    if (size == 0)
        return {};
    const PixelLayout layout = CheckHeaders(bytes, size, int64_t(size));
    Stream in(bytes + layout.pixelStart, size - std::size_t(layout.pixelStart));
    return Decode(layout, bytes, in);
}

BmpPixels DecodeBmpFile(const std::string& path)
{
    MapFile file(path);
    if (file.Empty())
        return {};
    return file.Decode();
}
