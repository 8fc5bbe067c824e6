// Writes a map picture as PNG, read by the map window's own reader, so the
// page shows the very pixels the window does, without the BMP's 2.5 MB.
#include "map/BmpFile.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <ColorMap.bmp> <map.png>\n", argv[0]);
        return 2;
    }
    try {
        QImage map = LoadBmpFile(argv[1]);
        if (map.isNull()) {
            std::fprintf(stderr, "%s holds no picture\n", argv[1]);
            return 1;
        }
        // Fewer than 257 colours fit an indexed PNG, a third of the size,
        // with the same pixels.
        const QImage indexed = map.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
        if (indexed.convertToFormat(QImage::Format_RGB32) == map.convertToFormat(QImage::Format_RGB32))
            map = indexed;
        else
            map = map.convertToFormat(QImage::Format_RGB32);
        if (!map.save(QString::fromLocal8Bit(argv[2]), "PNG", 0)) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
