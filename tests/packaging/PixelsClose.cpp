// Compares two pictures by their decoded pixels with a tolerance, for
// pictures that a generator draws with antialiasing: another CPU or build of
// the rasteriser may round an edge pixel one level differently, which is
// not a change of the drawing.
//   pixels_close <levels> <expected.png> <actual.png>
// Exits 0 when both have the same size and no channel (alpha included) of
// any pixel differs by more than <levels>; otherwise says where and exits 1.
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: pixels_close <levels> <expected> <actual>\n");
        return 2;
    }
    const int levels = std::atoi(argv[1]);
    const QImage expected = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_ARGB32);
    const QImage actual = QImage(QString::fromLocal8Bit(argv[3])).convertToFormat(QImage::Format_ARGB32);
    if (expected.isNull() || actual.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", expected.isNull() ? argv[2] : argv[3]);
        return 2;
    }
    if (expected.size() != actual.size()) {
        std::printf("%s: %dx%d, drawn now %dx%d\n", argv[2], expected.width(), expected.height(), actual.width(),
                    actual.height());
        return 1;
    }
    int worst = 0, over = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb e = expected.pixel(x, y), a = actual.pixel(x, y);
            const int d = std::max({std::abs(qRed(e) - qRed(a)), std::abs(qGreen(e) - qGreen(a)),
                                    std::abs(qBlue(e) - qBlue(a)), std::abs(qAlpha(e) - qAlpha(a))});
            worst = std::max(worst, d);
            if (d > levels && over++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    if (over == 0)
        return 0;
    std::printf("%s: %d pixels differ by more than %d levels (up to %d), the first at (%d, %d)\n", argv[2], over,
                levels, worst, firstX, firstY);
    return 1;
}
