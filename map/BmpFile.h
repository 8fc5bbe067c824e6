#pragma once
// Reads the map picture. The headers are checked here first, because Qt's
// reader accepts a file whose pixel rows are cut short (and shows whatever
// memory held) and says only "Unable to read image data" for every other
// fault, where the user needs to know what to fix. Uncompressed 24-bit rows,
// the kind every map is, are then read here straight into the picture, the
// same pixels as Qt's reader gives; Qt decodes every other kind.
#include <QImage>

#include <cstdint>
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

// The picture in `path`. An empty file gives a null image and no error.
// Throws BmpLoadError when the file cannot be opened, is not a bitmap, ends
// inside its headers or its pixel rows, or claims more than kMaxBmpPixels.
// Uncompressed 24-bit pictures come as QImage::Format_BGR888, their rows as
// the file stores them; every other kind as Qt's reader gives it.
QImage LoadBmpFile(const std::string& path);

// A picture from LoadBmpFile held until it is shown. A 24-bit one that
// nothing else shares is packed in its own memory, each row's runs of one
// colour stored once, and the memory the packed rows leave free goes back to
// the system: a map with areas of one colour waits in a fraction of its
// size. It is unpacked into the same memory, which has room for it at 32
// bits, so it is never held twice. Any other picture is held as it is.
class PackedPicture {
public:
    PackedPicture() = default;
    explicit PackedPicture(QImage&& picture);
    PackedPicture(PackedPicture&& other) noexcept;
    PackedPicture& operator=(PackedPicture&& other) noexcept;
    PackedPicture(const PackedPicture&) = delete;
    PackedPicture& operator=(const PackedPicture&) = delete;
    ~PackedPicture();

    bool isNull() const { return !address_ && plain_.isNull(); }
    // What the packed rows take; 0 for a picture held as it is.
    std::size_t PackedBytes() const;
    // The picture as QImage::Format_RGB32, which the screen paints fastest,
    // in its own memory; nothing is held afterwards.
    QImage TakeWidened();
    // The same picture in new memory, leaving this one as it is.
    QImage Widened() const;

private:
    void Release();
    std::size_t RowStart(int32_t y) const;

    QImage plain_;
    void* address_ = nullptr;
    std::size_t length_ = 0;
    int32_t width_ = 0;
    int32_t rows_ = 0;
    int dotsPerMeterX_ = 0;
    int dotsPerMeterY_ = 0;
    std::vector<std::size_t> rowEnds_;  // where each packed row ends
};
