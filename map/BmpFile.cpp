#include "map/BmpFile.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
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

// A 24-bit picture's memory: room for the same picture at 32 bits, of
// which only the 24-bit rows are touched at first. Mapped here rather than
// taken from malloc, so that a packed picture can hand back the pages it no
// longer needs and still have its whole room to unpack into.
struct PictureMemory {
    void* address;
    std::size_t length;
    bool freeOnRelease = true;  // false once a packed picture took it over
};

std::mutex g_picturesLock;
std::vector<PictureMemory*> g_pictures;  // every mapping a live picture holds

void* MapMemory(std::size_t length)
{
    void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return address == MAP_FAILED ? nullptr : address;
}

void ReleasePicture(void* info)
{
    auto* memory = static_cast<PictureMemory*>(info);
    {
        const std::lock_guard<std::mutex> lock(g_picturesLock);
        g_pictures.erase(std::find(g_pictures.begin(), g_pictures.end(), memory));
    }
    if (memory->freeOnRelease)
        ::munmap(memory->address, memory->length);
    delete memory;
}

PictureMemory* MemoryOf(const QImage& picture)
{
    const std::lock_guard<std::mutex> lock(g_picturesLock);
    for (PictureMemory* memory : g_pictures)
        if (memory->address == picture.constBits())
            return memory;
    return nullptr;
}

QImage PictureIn(void* address, std::size_t length, int32_t width, int32_t rows, std::size_t rowBytes,
                 QImage::Format format)
{
    auto* memory = new PictureMemory{address, length};
    {
        const std::lock_guard<std::mutex> lock(g_picturesLock);
        g_pictures.push_back(memory);
    }
    QImage image(static_cast<uchar*>(address), width, rows, qsizetype(rowBytes), format, ReleasePicture, memory);
    if (image.isNull()) {
        ReleasePicture(memory);
        throw BmpLoadError(kNotValid);
    }
    return image;
}

QImage NewBgr888Picture(int32_t width, int32_t rows)
{
    const std::size_t rowBytes = (std::size_t(width) * 3 + 3) / 4 * 4;
    const std::size_t length = std::size_t(width) * 4 * std::size_t(rows);
    void* address = MapMemory(length);
    if (!address)
        throw BmpLoadError(kNotValid);
    // The rows are written whole at once: one call that backs them all costs
    // far less than a page fault for each page as they arrive. Only a hint.
    ::madvise(address, rowBytes * std::size_t(rows), MADV_POPULATE_WRITE);
    return PictureIn(address, length, width, rows, rowBytes, QImage::Format_BGR888);
}

std::size_t PageSize() { return std::size_t(::sysconf(_SC_PAGESIZE)); }

// Uncompressed 24-bit rows, the kind every map is, read by the kernel
// straight into the picture's rows: their bytes are those of
// QImage::Format_BGR888, padding and all, so nothing is converted or
// copied on the way. The pixels are those Qt's reader gives.
QImage ReadPlain24(int fd, const PixelLayout& layout)
{
    const int32_t width = layout.width;
    const int32_t rows = layout.height < 0 ? -layout.height : layout.height;
    const bool bottomUp = layout.height > 0;
    QImage image = NewBgr888Picture(width, rows);
    const std::size_t rowBytes = std::size_t(image.bytesPerLine());
    uchar* bits = image.bits();
    auto rowAt = [&](int32_t fileRow) {
        return bits + rowBytes * std::size_t(bottomUp ? rows - 1 - fileRow : fileRow);
    };

    int64_t position = layout.plainStart;
    int32_t fileRow = 0;
    std::size_t doneInRow = 0;
    std::array<iovec, 1024> parts{};
    while (fileRow < rows) {
        std::size_t count = 0;
        for (int32_t r = fileRow; r < rows && count < parts.size(); ++r, ++count) {
            const std::size_t skip = r == fileRow ? doneInRow : 0;
            parts[count] = {rowAt(r) + skip, rowBytes - skip};
        }
        const ssize_t n = ::preadv(fd, parts.data(), int(count), off_t(position));
        if (n < 0 && errno == EINTR)
            continue;
        // The file was measured; one that shrinks under us is cut short.
        if (n <= 0)
            throw BmpLoadError(kReadError);
        position += n;
        doneInRow += std::size_t(n);
        fileRow += int32_t(doneInRow / rowBytes);
        doneInRow %= rowBytes;
    }
    image.setDotsPerMeterX(layout.dotsPerMeterX);
    image.setDotsPerMeterY(layout.dotsPerMeterY);
    return image;
}

}  // namespace

QImage LoadBmpFile(const std::string& path)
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
        return ReadPlain24(fd.get(), layout);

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
    return image;
}

// ---- packed pictures --------------------------------------------------------
//
// Each row is packed on its own into groups, each a header byte and pixels
// of 3 bytes as the picture stores them: a header below 128 is followed by
// that many plus one pixels as they are, one of 128 or more by one pixel
// that repeats header - 126 times. A row that would not get shorter is kept
// as it is; its packed length is then exactly its pixels' length.

namespace {

constexpr int32_t kMaxLiteral = 128;
constexpr int32_t kMaxRepeat = 129;

// Three bytes of pixel `x`, compared whole: the fourth byte loaded lies in
// the row's padding, the next row or the picture's spare room, and is masked.
uint32_t PixelBits(const uchar* row, int32_t x)
{
    constexpr uint32_t kMask = std::endian::native == std::endian::little ? 0x00ffffffu : 0xffffff00u;
    uint32_t bits;
    std::memcpy(&bits, row + 3 * std::size_t(x), 4);
    return bits & kMask;
}

uint32_t Rgb32Of(const uchar* bgr)
{
    return 0xff000000u | uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | uint32_t(bgr[0]);
}

// Packs one row of `width` pixels into `out`, which has room for
// 3 * width + width / kMaxLiteral + 1 bytes; returns the bytes written.
std::size_t PackRow(const uchar* row, int32_t width, uchar* out)
{
    std::size_t n = 0;
    int32_t literalFrom = 0;
    auto flushLiteral = [&](int32_t to) {
        while (literalFrom < to) {
            const int32_t count = std::min(to - literalFrom, kMaxLiteral);
            out[n++] = uchar(count - 1);
            std::memcpy(out + n, row + 3 * std::size_t(literalFrom), 3 * std::size_t(count));
            n += 3 * std::size_t(count);
            literalFrom += count;
        }
    };
    int32_t x = 0;
    while (x < width) {
        const uint32_t pixel = PixelBits(row, x);
        int32_t repeat = 1;
        while (x + repeat < width && repeat < kMaxRepeat && PixelBits(row, x + repeat) == pixel)
            ++repeat;
        if (repeat < 2) {
            ++x;
            continue;
        }
        flushLiteral(x);
        out[n++] = uchar(126 + repeat);
        std::memcpy(out + n, row + 3 * std::size_t(x), 3);
        n += 3;
        x += repeat;
        literalFrom = x;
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

}  // namespace

PackedPicture::PackedPicture(QImage&& picture)
{
    PictureMemory* memory = picture.format() == QImage::Format_BGR888 && picture.isDetached()
                                ? MemoryOf(picture) : nullptr;
    if (!memory) {
        plain_ = std::move(picture);
        return;
    }
    width_ = picture.width();
    rows_ = picture.height();
    dotsPerMeterX_ = picture.dotsPerMeterX();
    dotsPerMeterY_ = picture.dotsPerMeterY();
    const std::size_t rowBytes = std::size_t(picture.bytesPerLine());
    auto* base = static_cast<uchar*>(memory->address);
    // Taken over from the picture, which is let go without freeing it.
    address_ = memory->address;
    length_ = memory->length;
    memory->freeOnRelease = false;
    picture = QImage();

    // Row by row from the top, in the same memory. A row is packed aside
    // first; what is written for it never runs longer than its pixels, so
    // it ends before the next row starts.
    const std::size_t pixelBytes = 3 * std::size_t(width_);
    std::vector<uchar> packed(pixelBytes + std::size_t(width_) / kMaxLiteral + 1);
    rowEnds_.resize(std::size_t(rows_));
    std::size_t used = 0;
    for (int32_t y = 0; y < rows_; ++y) {
        const uchar* row = base + rowBytes * std::size_t(y);
        const std::size_t n = PackRow(row, width_, packed.data());
        if (n < pixelBytes) {
            std::memcpy(base + used, packed.data(), n);
            used += n;
        } else {
            std::memmove(base + used, row, pixelBytes);
            used += pixelBytes;
        }
        rowEnds_[std::size_t(y)] = used;
    }
    // The pages past the packed rows go back to the system; unpacking
    // touches them again.
    const std::size_t page = PageSize();
    const std::size_t keep = (used + page - 1) / page * page;
    if (keep < length_)
        ::madvise(base + keep, length_ - keep, MADV_DONTNEED);
}

PackedPicture::PackedPicture(PackedPicture&& other) noexcept { *this = std::move(other); }

PackedPicture& PackedPicture::operator=(PackedPicture&& other) noexcept
{
    if (this != &other) {
        Release();
        plain_ = std::move(other.plain_);
        address_ = std::exchange(other.address_, nullptr);
        length_ = std::exchange(other.length_, 0);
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
        ::munmap(address_, length_);
    address_ = nullptr;
    length_ = 0;
    rowEnds_.clear();
    plain_ = QImage();
}

std::size_t PackedPicture::PackedBytes() const { return rowEnds_.empty() ? 0 : rowEnds_.back(); }

std::size_t PackedPicture::RowStart(int32_t y) const { return y == 0 ? 0 : rowEnds_[std::size_t(y - 1)]; }

QImage PackedPicture::Widened() const
{
    if (!address_)
        return plain_.format() == QImage::Format_RGB32 ? plain_ : plain_.convertToFormat(QImage::Format_RGB32);
    QImage wide(width_, rows_, QImage::Format_RGB32);
    if (wide.isNull())
        throw BmpLoadError(kNotValid);
    const auto* base = static_cast<const uchar*>(address_);
    for (int32_t y = 0; y < rows_; ++y)
        UnpackRow(base + RowStart(y), rowEnds_[std::size_t(y)] - RowStart(y), width_,
                  reinterpret_cast<uint32_t*>(wide.scanLine(y)));
    wide.setDotsPerMeterX(dotsPerMeterX_);
    wide.setDotsPerMeterY(dotsPerMeterY_);
    return wide;
}

QImage PackedPicture::TakeWidened()
{
    if (!address_) {
        QImage wide = plain_.format() == QImage::Format_RGB32 ? std::move(plain_)
                                                               : plain_.convertToFormat(QImage::Format_RGB32);
        plain_ = QImage();
        return wide;
    }
    // From the last row up: a row's 32-bit place starts no earlier than the
    // packed bytes of every row above it end, so none is overwritten before
    // it is read; its own packed bytes go through `row` first.
    auto* base = static_cast<uchar*>(address_);
    const std::size_t wideBytes = 4 * std::size_t(width_);
    std::vector<uint32_t> row(static_cast<std::size_t>(width_));
    for (int32_t y = rows_ - 1; y >= 0; --y) {
        UnpackRow(base + RowStart(y), rowEnds_[std::size_t(y)] - RowStart(y), width_, row.data());
        std::memcpy(base + wideBytes * std::size_t(y), row.data(), wideBytes);
    }
    void* address = std::exchange(address_, nullptr);
    const std::size_t length = std::exchange(length_, 0);
    rowEnds_.clear();
    QImage wide = PictureIn(address, length, width_, rows_, wideBytes, QImage::Format_RGB32);
    wide.setDotsPerMeterX(dotsPerMeterX_);
    wide.setDotsPerMeterY(dotsPerMeterY_);
    return wide;
}
