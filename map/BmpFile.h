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

// The picture as QImage::Format_RGB32, which the screen paints fastest. A
// 24-bit picture from LoadBmpFile that nothing else shares is widened in its
// own memory, which has room for it, so the widening never holds two copies.
QImage WidenedForScreen(QImage picture);
