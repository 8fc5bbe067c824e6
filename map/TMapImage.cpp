#include "map/TMapImage.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
// Positions are fractional on scaled screens; the pixel under the pointer is
// the one whose square contains it, also left of and above the picture.
QPoint PixelAt(const QMouseEvent* event)
{
    const QPointF p = event->position();
    return {int(std::floor(p.x())), int(std::floor(p.y()))};
}
}  // namespace

TMapImage::TMapImage(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

void TMapImage::setPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void TMapImage::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture_);
}

void TMapImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        leftPressedHere_ = true;
}

void TMapImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click stands in for a press but starts
    // no pick: a double click picks once, on its first release. QWidget's
    // own handler would treat it as a press, so it is not called.
    event->accept();
}

void TMapImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const bool wasPressedHere = leftPressedHere_;
    leftPressedHere_ = false;
    if (wasPressedHere && rect().contains(PixelAt(event)))
        emit clicked();
}

void TMapImage::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = PixelAt(event);
    emit pointerMoved(p.x(), p.y());
}
