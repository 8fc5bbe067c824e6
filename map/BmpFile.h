#pragma once
// Reads the map picture. The headers are checked here first, because Qt's
// reader accepts a file whose pixel rows are cut short (and shows whatever
// memory held) and says only "Unable to read image data" for every other
// fault, where the user needs to know what to fix. Qt's reader then decodes
// the pixels, but for 16-bit pixels and colour masks, which Qt versions
// widen to 8 bits differently and which are decoded here the one way.
#include <QImage>

#include <cstdint>
#include <stdexcept>
#include <string>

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

struct BmpCheck {
    // An empty file: no picture, and no error.
    bool empty = false;
    // Whether some damage can only be found by decoding the pixels (runs
    // that run off the picture), so that they must be decoded now for a
    // fault to be told now.
    bool decodeNow = false;
};

// Checks the headers of the picture in `path` against the file's length,
// without decoding its pixels. Throws BmpLoadError when the file cannot be
// opened, is not a bitmap, ends inside its headers or its pixel rows, or
// claims more than kMaxBmpPixels.
BmpCheck CheckBmpFile(const std::string& path);

// The picture in `path`, checked as CheckBmpFile does and decoded as Qt 6.8's
// reader gives it, on any Qt. An empty file gives a null picture and no error.
// Throws BmpLoadError for every fault.
QImage LoadBmpFile(const std::string& path);
