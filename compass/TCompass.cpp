#include "compass/TCompass.h"

#include <QLineF>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRectF>

#include <cmath>
#include <limits>

namespace {

constexpr int kMargin = 4;

// Pen widths beyond this cover any control Qt can make many times over; the
// cap keeps the stroker away from sizes where it loses precision or time.
constexpr int kMaxPenWidth = 1 << 16;

int Saturate(qint64 v)
{
    constexpr qint64 lo = std::numeric_limits<int>::min();
    constexpr qint64 hi = std::numeric_limits<int>::max();
    return int(v < lo ? lo : v > hi ? hi : v);
}

struct SinCos {
    long double sin;
    long double cos;
};

// Every needle coordinate is truncated, so a value that should be a whole
// number but comes out a hair below it loses a pixel: sin 30° in double is
// 0.49999999999999994, which would put the tip of an 82-px needle at 40
// instead of 41. By Niven's theorem the only whole-degree angles with a
// rational sine or cosine are the multiples of 30° and 90°, and only there
// can L·sin a be whole, so giving those values exactly is enough.
SinCos SinCosDegrees(int degrees)
{
    constexpr long double kPi = 3.141592653589793238462643383279502884L;
    const int d = (degrees % 360 + 360) % 360;  // keeps huge headings accurate
    const int within = d % 90;
    long double s;
    long double c;
    switch (within) {
    case 0:
        s = 0.0L;
        c = 1.0L;
        break;
    case 30:
        s = 0.5L;
        c = std::cos(within * kPi / 180.0L);
        break;
    case 60:
        s = std::sin(within * kPi / 180.0L);
        c = 0.5L;
        break;
    default:
        s = std::sin(within * kPi / 180.0L);
        c = std::cos(within * kPi / 180.0L);
        break;
    }
    switch (d / 90) {
    case 0:
        return {s, c};
    case 1:
        return {c, -s};
    case 2:
        return {-s, -c};
    default:
        return {-c, s};
    }
}

qint64 Truncated(long double v) { return qint64(std::trunc(v)); }

int PenWidth(int requested)
{
    // Qt reads width 0 as a one-pixel cosmetic pen anyway; a negative width
    // is undefined for QPen, so it gets the same thinnest line.
    return requested < 1 ? 1 : requested > kMaxPenWidth ? kMaxPenWidth : requested;
}

}  // namespace

CompassGeometry ComputeCompassGeometry(int width, int height, int heading, int needleLength, int centerCircleWidth)
{
    const qint64 w = width;
    const qint64 h = height;

    // The inset comes from the width alone and serves both axes, so a
    // control that is not square gets a circle squashed to match.
    const qint64 inset = kMargin + (w - 2 * kMargin - centerCircleWidth) / 2;  // C++ truncates toward zero
    const QPoint topLeft(Saturate(inset), Saturate(inset));
    const QPoint bottomRight(Saturate(w - inset - 1), Saturate(h - inset - 1));

    const SinCos sc = SinCosDegrees(heading);
    const qint64 sx = Truncated(needleLength * sc.sin);
    const qint64 cy = Truncated(needleLength * sc.cos);
    const qint64 ex = Truncated(w / 2.0L + sx);
    const qint64 ey = h - Truncated(h / 2.0L + cy);

    CompassGeometry g;
    g.circle = QRect(topLeft, bottomRight);
    g.start = QPoint(width / 2, height / 2);
    g.end = QPoint(Saturate(ex), Saturate(ey));
    return g;
}

TCompass::TCompass(QWidget* parent) : QWidget(parent)
{
    // Clicks belong to whatever lies beneath; the compass only shows.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(184, 184);
    setAccessibleName(tr("Compass"));
    DescribeHeading();
}

template <class T> void TCompass::Assign(T& field, const T& value)
{
    // Every property but the heading repaints only when its value changes.
    if (value == field)
        return;
    field = value;
    Invalidate();
}

void TCompass::setHeading(int value)
{
    // Repainted even when unchanged: callers use a fresh assignment to
    // force the needle back after something drew over the control.
    heading_ = value;
    DescribeHeading();
    Invalidate();
}

void TCompass::setNeedleLength(int value) { Assign(needleLength_, value); }
void TCompass::setNeedleWidth(int value) { Assign(needleWidth_, value); }
void TCompass::setColor(const QColor& value) { Assign(color_, value); }

void TCompass::setSize(int value)
{
    if (value == size_)
        return;
    size_ = value;
    resize(value, value);
    Invalidate();
}

void TCompass::setOuterCircleWidth(int value) { Assign(outerCircleWidth_, value); }
void TCompass::setCenterCircleWidth(int value) { Assign(centerCircleWidth_, value); }
void TCompass::setCenterCircleColor(const QColor& value) { Assign(centerCircleColor_, value); }
void TCompass::setNeedleColor(const QColor& value) { Assign(needleColor_, value); }

void TCompass::Invalidate()
{
    // The control is not opaque, so Qt repaints what lies beneath the dirty
    // area first and the old needle disappears with it.
    update();
}

void TCompass::DescribeHeading() { setAccessibleDescription(tr("Heading %1 degrees").arg(heading_)); }

void TCompass::paintEvent(QPaintEvent*)
{
    const CompassGeometry g = ComputeCompassGeometry(width(), height(), heading_, needleLength_, centerCircleWidth_);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The outline is stroked inside the box, so the whole circle keeps to
    // the pixels of its rectangle however thick the pen.
    const QRectF box = QRectF(g.circle).normalized();
    const qreal ring = PenWidth(outerCircleWidth_);
    if (box.width() > ring && box.height() > ring) {
        painter.setPen(QPen(centerCircleColor_, ring));
        painter.setBrush(color_);
        const qreal half = ring / 2;
        painter.drawEllipse(box.adjusted(half, half, -half, -half));
    } else if (!box.isEmpty()) {
        // Too small to show a fill inside its outline: all outline.
        painter.setPen(Qt::NoPen);
        painter.setBrush(centerCircleColor_);
        painter.drawEllipse(box);
    }

    // Whole coordinates fall on pixel corners. An even pen centred there
    // covers whole pixels; an odd one needs the half-pixel shift to do the
    // same, or a straight needle would come out blurred over two columns.
    const int needle = PenWidth(needleWidth_);
    const qreal shift = needle % 2 ? 0.5 : 0.0;
    painter.setPen(QPen(needleColor_, needle, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QLineF(g.start, g.end).translated(shift, shift));
}
