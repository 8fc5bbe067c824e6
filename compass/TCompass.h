#pragma once
// The heading needle that sits over the compass face picture in the main
// window. It paints only the centre circle and the needle; everything else
// on screen is whatever lies beneath it, so it has no background of its own.
#include "compass/CompassFace.h"  // the picture the control is laid over

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QWidget>

class QPaintEvent;

// Where the circle and the needle land in a control of the given size.
// Kept apart from the painting so the numbers can be checked exactly.
struct CompassGeometry {
    QRect circle;  // right and bottom exclusive: width() == right - left
    QPoint start;  // pivot of the needle
    QPoint end;  // tip of the needle; may lie outside the control
};

CompassGeometry ComputeCompassGeometry(int width, int height, int heading, int needleLength, int centerCircleWidth);

class TCompass : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Heading READ Heading WRITE setHeading)
    Q_PROPERTY(int NeedleLength READ NeedleLength WRITE setNeedleLength)
    Q_PROPERTY(int NeedleWidth READ NeedleWidth WRITE setNeedleWidth)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(int Size READ Size WRITE setSize)
    Q_PROPERTY(int OuterCircleWidth READ OuterCircleWidth WRITE setOuterCircleWidth)
    Q_PROPERTY(int CenterCircleWidth READ CenterCircleWidth WRITE setCenterCircleWidth)
    Q_PROPERTY(QColor CenterCircleColor READ CenterCircleColor WRITE setCenterCircleColor)
    Q_PROPERTY(QColor NeedleColor READ NeedleColor WRITE setNeedleColor)

public:
    explicit TCompass(QWidget* parent = nullptr);

    // Degrees clockwise from up. Any value is kept as given: 450 stays 450.
    int Heading() const { return heading_; }
    void setHeading(int value);

    int NeedleLength() const { return needleLength_; }
    void setNeedleLength(int value);

    int NeedleWidth() const { return needleWidth_; }
    void setNeedleWidth(int value);

    // Fill of the centre circle.
    QColor Color() const { return color_; }
    void setColor(const QColor& value);

    // The side last set through Size, not the current width: resizing the
    // control by other means leaves it alone.
    int Size() const { return size_; }
    void setSize(int value);

    int OuterCircleWidth() const { return outerCircleWidth_; }
    void setOuterCircleWidth(int value);

    int CenterCircleWidth() const { return centerCircleWidth_; }
    void setCenterCircleWidth(int value);

    // Outline of the centre circle.
    QColor CenterCircleColor() const { return centerCircleColor_; }
    void setCenterCircleColor(const QColor& value);

    QColor NeedleColor() const { return needleColor_; }
    void setNeedleColor(const QColor& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Invalidate();
    template <class T> void Assign(T& field, const T& value);
    void DescribeHeading();

    int heading_ = 90;
    int needleLength_ = 82;
    int needleWidth_ = 2;
    QColor color_ = QColor(255, 255, 255);
    int size_ = 0;
    int outerCircleWidth_ = 2;
    int centerCircleWidth_ = 23;
    QColor centerCircleColor_ = QColor(0, 0, 0);
    QColor needleColor_ = QColor(0, 0, 0);
};
