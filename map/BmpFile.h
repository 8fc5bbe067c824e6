#pragma once
// Reads the map picture. The headers are checked here first, because Qt's
// reader accepts a file whose pixel rows are cut short (and shows whatever
// memory held) and says only "Unable to read image data" for every other
// fault, where the user needs to know what to fix. Uncompressed 24-bit rows,
// the kind every map is, are then read here, the same pixels as Qt's reader
// gives; Qt decodes every other kind.
#include <QImage>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// A picture that cannot be read. The message is shown as it stands; the
// error box adds the closing full stop.
class BmpLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest picture read, in pixels: sixteen times the area the map window
// can show, and small enough that a forged header cannot make us allocate
// more than a few hundred megabytes on its behalf.
inline constexpr int64_t kMaxBmpPixels = int64_t(4096) * 4096;

class PackedPicture;

// Paints on a picture's rows as they are read: `rows` holds the rows from
// `top` on, top row first, in a format QPainter paints on.
using RowsPainter = std::function<void(QImage& rows, int top)>;

// The picture in `path`, painted on by `paint` if it is given. An empty file
// gives a null picture and no error. Throws BmpLoadError when the file cannot
// be opened, is not a bitmap, ends inside its headers or its pixel rows, or
// claims more than kMaxBmpPixels. Uncompressed 24-bit pictures are packed as
// they are read, a band of rows at a time, and never lie whole in memory;
// every other kind is read whole by Qt's reader and held as it gives it
// (as QImage::Format_RGB32 if painted on).
PackedPicture LoadPackedBmpFile(const std::string& path, const RowsPainter& paint = {});

// The same picture, unpacked: uncompressed 24-bit pictures as
// QImage::Format_RGB32, every other kind as Qt's reader gives it.
QImage LoadBmpFile(const std::string& path);

// A picture as LoadPackedBmpFile holds it. A 24-bit picture has each row's
// runs of one colour stored once, in memory with room for the picture at 32
// bits of which only the packed rows are touched: a map with areas of one
// colour waits in a fraction of its size, and is unpacked into the same
// memory, so it is never held twice. A row that would not get shorter is
// kept as it is. Any other picture is held as it is.
class PackedPicture {
public:
    PackedPicture() = default;
    PackedPicture(PackedPicture&& other) noexcept;
    PackedPicture& operator=(PackedPicture&& other) noexcept;
    PackedPicture(const PackedPicture&) = delete;
    PackedPicture& operator=(const PackedPicture&) = delete;
    ~PackedPicture();

    bool isNull() const { return !address_ && plain_.isNull(); }
    bool IsPacked() const { return address_ != nullptr; }
    QSize size() const;
    // What the packed rows take; 0 for a picture held as it is.
    std::size_t PackedBytes() const;
    // The picture, a packed one unpacked as QImage::Format_RGB32 in its own
    // memory; nothing is held afterwards.
    QImage TakePicture();
    // The same pixels, leaving this as it is; a packed one in new memory.
    QImage Picture() const;

private:
    friend struct PackedPictureAccess;
    void Release();
    void UnpackRowInto(int32_t y, uint32_t* out) const;
    void KeepResolution(QImage& picture) const;

    QImage plain_;
    void* address_ = nullptr;
    int32_t width_ = 0;
    int32_t rows_ = 0;
    int dotsPerMeterX_ = 0;
    int dotsPerMeterY_ = 0;
    std::vector<std::size_t> rowEnds_;  // where each packed row ends
};
