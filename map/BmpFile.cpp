#include "map/BmpFile.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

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

struct PixelLayout {
    int32_t width = 0;
    int32_t height = 0;
    bool runLength = false;
    // Uncompressed 24-bit rows, the usual map, which are read here rather
    // than by Qt; where Qt would start reading them, and what it would note.
    bool plain24 = false;
    int64_t plainStart = 0;
    int32_t dotsPerMeterX = 0;
    int32_t dotsPerMeterY = 0;
};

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
    int32_t dotsPerMeterX = 0;
    int32_t dotsPerMeterY = 0;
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
        dotsPerMeterX = int32_t(U32(info + 24));
        dotsPerMeterY = int32_t(U32(info + 28));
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

    // Qt starts the rows at the stated offset only when it lies beyond the
    // colour table, and right after the table otherwise.
    const int64_t pixelStart = std::max(pixelOffset, headersEnd);
    if (runLength) {
        // The shortest run-length picture is the two-byte end code.
        Need(fileSize, pixelStart + std::max<int64_t>(dataSize, 2));
    } else {
        const int64_t rowBytes = (width * bits + 31) / 32 * 4;
        Need(fileSize, pixelStart + rowBytes * rows);
    }
    PixelLayout layout{int32_t(width), int32_t(height), runLength};
    if (compression == kRgb && bits == 24) {
        layout.plain24 = true;
        // Qt reads the rows from the end of the headers, or from the stated
        // offset if that lies beyond (an offset past 2^31 counts as negative
        // to Qt). The checks above made sure they are all in the file.
        const int32_t offset = int32_t(uint32_t(pixelOffset));
        layout.plainStart = offset > headersEnd ? offset : headersEnd;
        layout.dotsPerMeterX = dotsPerMeterX;
        layout.dotsPerMeterY = dotsPerMeterY;
    }
    return layout;
}

std::string ReasonText(int err)
{
    std::string reason = std::strerror(err);
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    return reason;
}

[[noreturn]] void ThrowCannotOpen(const std::string& path, int err)
{
    throw BmpLoadError("Cannot open file \"" + path + "\". " + ReasonText(err));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void FreePicture(void* address) { std::free(address); }

// Each row is packed on its own into groups, each a header byte and pixels
// of 3 bytes as the picture stores them: a header below 128 is followed by
// that many plus one pixels as they are, one of 128 or more by one pixel
// that repeats header - 126 times. A row that would not get shorter is kept
// as it is; its packed length is then exactly its pixels' length.

constexpr int32_t kMaxLiteral = 128;
constexpr int32_t kMaxRepeat = 129;

// Whether pixel `x` has the colour of the pixel after it: eight bytes read
// at once hold both. The two bytes read past the pair lie in the row's
// padding, the next row or the room left after the last.
bool SameAsNext(const uchar* row, int32_t x)
{
    uint64_t bits;
    std::memcpy(&bits, row + 3 * std::size_t(x), 8);
    if constexpr (std::endian::native == std::endian::little)
        return ((bits ^ (bits >> 24)) & 0xffffffu) == 0;
    else
        return ((bits ^ (bits << 24)) & 0xffffff0000000000u) == 0;
}

uint32_t Rgb32Of(const uchar* bgr)
{
    return 0xff000000u | uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | uint32_t(bgr[0]);
}

// Flags of 0 or 1, one for each pixel that has a next one (1: like it),
// followed by at least nine clear ones, are looked at eight at a time: a
// branch for every pixel would be guessed wrong every few pixels on a real
// map.

// The first pixel from `from` on, before `end`, that starts three alike;
// `end` if none does.
int32_t NextRunStart(const uchar* flags, int32_t from, int32_t end)
{
    for (int32_t i = from; i < end; i += 8) {
        uint64_t here;
        uint64_t next;
        std::memcpy(&here, flags + i, 8);
        std::memcpy(&next, flags + i + 1, 8);
        const uint64_t both = here & next;
        if (both == 0)
            continue;
        if constexpr (std::endian::native == std::endian::little)
            return std::min(end, i + std::countr_zero(both) / 8);
        else
            return std::min(end, i + std::countl_zero(both) / 8);
    }
    return end;
}

// The first pixel from `from` on that is unlike the next; the flags end in
// a clear one, so there is one.
int32_t RunEnd(const uchar* flags, int32_t from)
{
    for (int32_t i = from;; i += 8) {
        uint64_t word;
        std::memcpy(&word, flags + i, 8);
        word = ~word & 0x0101010101010101u;
        if (word == 0)
            continue;
        if constexpr (std::endian::native == std::endian::little)
            return i + std::countr_zero(word) / 8;
        else
            return i + std::countl_zero(word) / 8;
    }
}

// Packs one row of `width` pixels into `out`, which has room for
// 3 * width + width / kMaxLiteral + 17 bytes, using `flags`, room for
// width + 9 bytes; the row must be readable 16 bytes past its pixels.
// Returns the bytes written. Runs of two are left in the literals: they
// would save a byte or two each, at the cost of breaking a literal.
std::size_t PackRow(const uchar* row, int32_t width, uchar* out, uchar* flags)
{
    std::size_t n = 0;
    int32_t literalFrom = 0;
    auto flushLiteral = [&](int32_t to) {
        while (literalFrom < to) {
            const int32_t count = std::min(to - literalFrom, kMaxLiteral);
            out[n++] = uchar(count - 1);
            // In whole blocks: most literals are a few pixels long, too short
            // for a call to memcpy to pay; the spare room takes the overrun.
            const uchar* from = row + 3 * std::size_t(literalFrom);
            const std::size_t bytes = 3 * std::size_t(count);
            for (std::size_t i = 0; i < bytes; i += 16)
                std::memcpy(out + n + i, from + i, 16);
            n += bytes;
            literalFrom += count;
        }
    };
    const int32_t pairs = width - 1;
    for (int32_t x = 0; x < pairs; ++x)
        flags[x] = uchar(SameAsNext(row, x));
    std::memset(flags + std::max(pairs, 0), 0, 9);

    int32_t x = 0;
    while ((x = NextRunStart(flags, x, pairs)) < pairs) {
        const int32_t last = RunEnd(flags, x);  // the run's last pixel
        flushLiteral(x);
        int32_t left = last - x + 1;
        while (left >= 3) {
            const int32_t count = std::min(left, kMaxRepeat);
            out[n++] = uchar(126 + count);
            std::memcpy(out + n, row + 3 * std::size_t(x), 3);
            n += 3;
            x += count;
            left -= count;
        }
        // What a long run leaves over starts the next literal.
        literalFrom = x;
        x = last + 1;
    }
    flushLiteral(width);
    return n;
}

// Unpacks one row of `width` pixels from `length` bytes at `in` into 32-bit
// pixels at `out`. The packed bytes are our own, but a count never runs
// past the row all the same.
void UnpackRow(const uchar* in, std::size_t length, int32_t width, uint32_t* out)
{
    if (length == 3 * std::size_t(width)) {
        for (int32_t x = 0; x < width; ++x)
            out[x] = Rgb32Of(in + 3 * std::size_t(x));
        return;
    }
    const uchar* end = in + length;
    int32_t x = 0;
    while (in < end && x < width) {
        const int32_t header = *in++;
        if (header < 128) {
            const int32_t count = std::min(header + 1, width - x);
            for (int32_t i = 0; i < count; ++i, in += 3)
                out[x++] = Rgb32Of(in);
        } else {
            const int32_t count = std::min(header - 126, width - x);
            std::fill_n(out + x, count, Rgb32Of(in));
            in += 3;
            x += count;
        }
    }
}

// Rows are read, painted on and packed a band at a time: the band is the
// only place the picture is ever whole, and it is small enough to stay in
// the processor's cache.
constexpr std::size_t kBandBytes = 128 * 1024;

}  // namespace

struct PackedPictureAccess {
    // Uncompressed 24-bit rows, the kind every map is, read by the kernel
    // straight into the band: their bytes are those of
    // QImage::Format_BGR888, padding and all, so nothing is converted on the
    // way. The pixels are those Qt's reader gives.
    static PackedPicture ReadPlain24(int fd, const PixelLayout& layout, const RowsPainter& paint)
    {
        const int32_t width = layout.width;
        const int32_t rows = layout.height < 0 ? -layout.height : layout.height;
        const bool bottomUp = layout.height > 0;
        const std::size_t rowBytes = (std::size_t(width) * 3 + 3) / 4 * 4;
        const std::size_t pixelBytes = 3 * std::size_t(width);

        // Room for the whole picture at 32 bits, of which only what the
        // packed rows take is touched before it is shown, so that unpacking
        // can fill the rest in place. A block this large is fresh from the
        // system the first time; a map read again reuses the one before.
        const std::size_t room = std::size_t(width) * 4 * std::size_t(rows);
        PackedPicture picture;
        picture.address_ = std::malloc(room);
        if (!picture.address_)
            throw BmpLoadError(kNotValid);
        picture.width_ = width;
        picture.rows_ = rows;
        picture.dotsPerMeterX_ = layout.dotsPerMeterX;
        picture.dotsPerMeterY_ = layout.dotsPerMeterY;
        picture.rowEnds_.resize(std::size_t(rows));
        auto* packed = static_cast<uchar*>(picture.address_);
        std::size_t used = 0;
        // Fresh pages cost far less backed by the kernel in one call than
        // faulted in one at a time as the rows are written. Backed a band's
        // raw bytes ahead, the most it can pack to; what the packed rows did
        // not take goes back at the end. Only whole pages of the block go
        // back, never one it shares with other memory.
        const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
        auto pageBelow = [&](uintptr_t at) { return at & ~(page - 1); };
        auto pageAbove = [&](uintptr_t at) { return pageBelow(at + page - 1); };
        const uintptr_t start = uintptr_t(packed);
        const uintptr_t end = start + room;
        uintptr_t backed = pageBelow(start);

        const int32_t bandRows = int32_t(std::clamp<std::size_t>(kBandBytes / rowBytes, 1, std::size_t(rows)));
        // Spare bytes after the last row: pixels are compared eight bytes
        // at a time and copied sixteen.
        std::vector<uchar> band(rowBytes * std::size_t(bandRows) + 16);
        std::vector<uchar> row(pixelBytes + std::size_t(width) / kMaxLiteral + 17);
        std::vector<uchar> flags(std::size_t(width) + 9);
        std::array<iovec, 1024> parts{};
        for (int32_t top = 0; top < rows; top += bandRows) {
            const int32_t count = std::min(bandRows, rows - top);
            // The band's rows lie together in the file, in the file's order.
            const int32_t firstFileRow = bottomUp ? rows - top - count : top;
            auto rowAt = [&](int32_t fileRow) {
                const int32_t y = bottomUp ? rows - 1 - fileRow : fileRow;
                return band.data() + rowBytes * std::size_t(y - top);
            };
            int64_t position = layout.plainStart + int64_t(rowBytes) * firstFileRow;
            int32_t fileRow = firstFileRow;
            std::size_t doneInRow = 0;
            while (fileRow < firstFileRow + count) {
                std::size_t n = 0;
                for (int32_t r = fileRow; r < firstFileRow + count && n < parts.size(); ++r, ++n) {
                    const std::size_t skip = r == fileRow ? doneInRow : 0;
                    parts[n] = {rowAt(r) + skip, rowBytes - skip};
                }
                const ssize_t got = ::preadv(fd, parts.data(), int(n), off_t(position));
                if (got < 0 && errno == EINTR)
                    continue;
                // The file was measured; one that shrinks under us is cut short.
                if (got <= 0)
                    throw BmpLoadError(kReadError);
                position += got;
                doneInRow += std::size_t(got);
                fileRow += int32_t(doneInRow / rowBytes);
                doneInRow %= rowBytes;
            }
            if (paint) {
                QImage view(band.data(), width, count, qsizetype(rowBytes), QImage::Format_BGR888);
                paint(view, top);
            }
            const uintptr_t ahead = std::min(pageAbove(start + used + pixelBytes * std::size_t(count)), pageAbove(end));
            if (ahead > backed) {
                ::madvise(reinterpret_cast<void*>(backed), ahead - backed, MADV_POPULATE_WRITE);
                backed = ahead;
            }
            // A row that would not get shorter is kept as it is, so the
            // packed rows never need more than the picture's own bytes.
            for (int32_t i = 0; i < count; ++i) {
                const uchar* pixels = band.data() + rowBytes * std::size_t(i);
                const std::size_t n = PackRow(pixels, width, row.data(), flags.data());
                const bool shorter = n < pixelBytes;
                std::memcpy(packed + used, shorter ? row.data() : pixels, shorter ? n : pixelBytes);
                used += shorter ? n : pixelBytes;
                picture.rowEnds_[std::size_t(top + i)] = used;
            }
        }
        const uintptr_t keep = pageAbove(start + used);
        const uintptr_t giveBack = std::min(backed, pageBelow(end));
        if (giveBack > keep)
            ::madvise(reinterpret_cast<void*>(keep), giveBack - keep, MADV_DONTNEED);
        return picture;
    }

    static PackedPicture Plain(QImage picture)
    {
        PackedPicture held;
        held.plain_ = std::move(picture);
        return held;
    }
};

PackedPicture LoadPackedBmpFile(const std::string& path, const RowsPainter& paint)
{
    // Non-blocking, so that a FIFO put in the picture's place cannot hang
    // start-up; it is refused below as no regular file.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        ThrowCannotOpen(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        ThrowCannotOpen(path, errno);
    if (S_ISDIR(st.st_mode))
        ThrowCannotOpen(path, EISDIR);
    if (!S_ISREG(st.st_mode))
        throw BmpLoadError(kNotValid);
    const int64_t fileSize = st.st_size;
    if (fileSize == 0)
        return {};

    std::array<unsigned char, kHeadBytes> head{};
    const std::size_t wanted = std::size_t(std::min<int64_t>(fileSize, int64_t(head.size())));
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::pread(fd.get(), head.data() + got, wanted - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowCannotOpen(path, errno);
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    // A file that shrank since fstat is judged by what could be read.
    const PixelLayout layout = CheckHeaders(head.data(), got, got < wanted ? int64_t(got) : fileSize);

    if (layout.plain24)
        return PackedPictureAccess::ReadPlain24(fd.get(), layout, paint);

    QFile device;
    if (!device.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw BmpLoadError(kReadError);
    QImageReader reader(&device, "bmp");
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
    if (paint) {
        // Indexed and 16-bit pictures cannot all be painted on as they are.
        if (image.format() != QImage::Format_RGB32)
            image.convertTo(QImage::Format_RGB32);
        paint(image, 0);
    }
    return PackedPictureAccess::Plain(std::move(image));
}

QImage LoadBmpFile(const std::string& path) { return LoadPackedBmpFile(path).TakePicture(); }

PackedPicture::PackedPicture(PackedPicture&& other) noexcept { *this = std::move(other); }

PackedPicture& PackedPicture::operator=(PackedPicture&& other) noexcept
{
    if (this != &other) {
        Release();
        plain_ = std::move(other.plain_);
        address_ = std::exchange(other.address_, nullptr);
        width_ = other.width_;
        rows_ = other.rows_;
        dotsPerMeterX_ = other.dotsPerMeterX_;
        dotsPerMeterY_ = other.dotsPerMeterY_;
        rowEnds_ = std::move(other.rowEnds_);
        other.rowEnds_.clear();
    }
    return *this;
}

PackedPicture::~PackedPicture() { Release(); }

void PackedPicture::Release()
{
    if (address_)
        std::free(address_);
    address_ = nullptr;
    rowEnds_.clear();
    plain_ = QImage();
}

QSize PackedPicture::size() const { return address_ ? QSize(width_, rows_) : plain_.size(); }

std::size_t PackedPicture::PackedBytes() const { return rowEnds_.empty() ? 0 : rowEnds_.back(); }

void PackedPicture::UnpackRowInto(int32_t y, uint32_t* out) const
{
    const std::size_t from = y == 0 ? 0 : rowEnds_[std::size_t(y - 1)];
    UnpackRow(static_cast<const uchar*>(address_) + from, rowEnds_[std::size_t(y)] - from, width_, out);
}

void PackedPicture::KeepResolution(QImage& picture) const
{
    picture.setDotsPerMeterX(dotsPerMeterX_);
    picture.setDotsPerMeterY(dotsPerMeterY_);
}

QImage PackedPicture::Picture() const
{
    if (!address_)
        return plain_;
    QImage wide(width_, rows_, QImage::Format_RGB32);
    if (wide.isNull())
        throw BmpLoadError(kNotValid);
    for (int32_t y = 0; y < rows_; ++y)
        UnpackRowInto(y, reinterpret_cast<uint32_t*>(wide.scanLine(y)));
    KeepResolution(wide);
    return wide;
}

QImage PackedPicture::TakePicture()
{
    if (!address_)
        return std::exchange(plain_, QImage());
    // From the last row up: a row's 32-bit place starts no earlier than the
    // packed bytes of every row above it end, so none is overwritten before
    // it is read; its own packed bytes go through `row` first.
    auto* base = static_cast<uchar*>(address_);
    const std::size_t wideBytes = 4 * std::size_t(width_);
    std::vector<uint32_t> row(static_cast<std::size_t>(width_));
    for (int32_t y = rows_ - 1; y >= 0; --y) {
        UnpackRowInto(y, row.data());
        std::memcpy(base + wideBytes * std::size_t(y), row.data(), wideBytes);
    }
    // The picture frees the block when its last copy goes.
    QImage wide(base, width_, rows_, qsizetype(wideBytes), QImage::Format_RGB32, FreePicture, base);
    if (wide.isNull())
        throw BmpLoadError(kNotValid);  // the block is still ours, freed with this
    address_ = nullptr;
    rowEnds_.clear();
    KeepResolution(wide);
    return wide;
}
