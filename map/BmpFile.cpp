#include "map/BmpFile.h"

#include <vector>

QImage LoadBmpFile(const std::string& path)
{
    BmpPixels pixels = DecodeBmpFile(path);
    if (pixels.Empty())
        return {};
    // The picture keeps the decoded pixels rather than a copy: a map at the
    // size limit is 64 MB.
    auto* held = new std::vector<uint32_t>(std::move(pixels.argb));
    QImage image(
        reinterpret_cast<uchar*>(held->data()), pixels.width, pixels.height, qsizetype(pixels.width) * 4,
        pixels.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32,
        [](void* data) { delete static_cast<std::vector<uint32_t>*>(data); }, held);
    // Qt leaves its own default where the header gives 0.
    if (pixels.dotsPerMeterX != 0)
        image.setDotsPerMeterX(pixels.dotsPerMeterX);
    if (pixels.dotsPerMeterY != 0)
        image.setDotsPerMeterY(pixels.dotsPerMeterY);
    return image;
}
