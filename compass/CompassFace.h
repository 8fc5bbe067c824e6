#pragma once
// The instrument face the compass needle is drawn over, drawn by
// tools/make_compass_face at one and at two device pixels a pixel.
#include <QLabel>
#include <QPixmap>

class QPaintEvent;

// Picture as sized for the main window: 311×308 device-independent pixels,
// centre of the dial at (155,155).
inline constexpr int kCompassFaceWidth = 311;
inline constexpr int kCompassFaceHeight = 308;

// The face for a screen with the given density; the double-size drawing is
// used for anything denser than 1 so it is scaled down, never blown up.
QPixmap LoadCompassFace(qreal devicePixelRatio);

// A picture of the face, sized to it. Each paint takes the drawing for the
// density of the screen it is painted on, so a window moved to another
// screen gets that screen's; a drawing is read when first painted.
class TCompassFace : public QLabel {
    Q_OBJECT

public:
    explicit TCompassFace(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap normal_;
    QPixmap dense_;
};
