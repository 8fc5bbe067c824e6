#pragma once
// Readable failure messages and colour checks shared by the compass tests.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << "," << p.y() << ")"; }

// Printed with the exclusive right and bottom the compass works in.
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "(" << r.left() << "," << r.top() << ")-(" << r.left() + r.width() << "," << r.top() + r.height() << ")";
}

inline void PrintTo(const QColor& c, std::ostream* os)
{
    *os << "rgb(" << c.red() << "," << c.green() << "," << c.blue() << ")";
}

// Antialiased edges blend a little; fully covered pixels come out exact, so
// callers pick pixels well inside a shape and use a small tolerance.
inline ::testing::AssertionResult ColourNear(const QImage& image, int x, int y, const QColor& want, int tolerance = 6)
{
    if (!image.rect().contains(x, y))
        return ::testing::AssertionFailure() << "(" << x << "," << y << ") is outside the image";
    const QColor got = image.pixelColor(x, y);
    const bool close = std::abs(got.red() - want.red()) <= tolerance &&
                       std::abs(got.green() - want.green()) <= tolerance &&
                       std::abs(got.blue() - want.blue()) <= tolerance;
    if (close)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is rgb(" << got.red() << "," << got.green()
                                         << "," << got.blue() << "), expected about rgb(" << want.red() << ","
                                         << want.green() << "," << want.blue() << ")";
}
