#pragma once
// The map picture's reader without Qt, so that the page reads a player's
// ColorMap.bmp by the desktop's very rules: the same checks, the same
// messages and the same pixels. It holds every rule of the headers (Qt's
// reader accepts a file whose pixel rows are cut short and says only
// "Unable to read image data" for every other fault, where the user needs to
// know what to fix) and decodes every layout the map accepts as Qt 6.8's
// reader shows it, on any Qt and in the browser.
#include <cstddef>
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

struct BmpCheck {
    // An empty file: no picture, and no error.
    bool empty = false;
    // Whether some damage can only be found by decoding the pixels (runs
    // that run off the picture), so that they must be decoded now for a
    // fault to be told now.
    bool decodeNow = false;
};

// A decoded picture, top row first, each pixel 0xAARRGGBB. The alpha is
// 0xff but where colour masks give it (`alpha`); the map window shows every
// pixel opaque.
struct BmpPixels {
    int32_t width = 0;
    int32_t height = 0;
    bool alpha = false;
    // The resolution as the header gives it (0: none given).
    int32_t dotsPerMeterX = 0;
    int32_t dotsPerMeterY = 0;
    std::vector<uint32_t> argb;

    bool Empty() const { return argb.empty(); }
};

// Checks the headers of the picture in `path` against the file's length,
// without decoding its pixels. Throws BmpLoadError when the file cannot be
// opened, is not a bitmap, ends inside its headers or its pixel rows, or
// claims more than kMaxBmpPixels.
BmpCheck CheckBmpFile(const std::string& path);

// The picture in `size` bytes at `bytes`, or in the file `path`, which is
// read as the decoding needs it rather than whole. No bytes give an empty
// picture and no error. Throws BmpLoadError for every fault.
BmpPixels DecodeBmp(const unsigned char* bytes, std::size_t size);
BmpPixels DecodeBmpFile(const std::string& path);
