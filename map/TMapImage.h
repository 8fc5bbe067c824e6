#pragma once
// The map picture in the map window. It reports where the pointer is and
// when a pick is made; what a position means is the window's business.
#include <QImage>
#include <QWidget>

class TMapImage : public QWidget {
    Q_OBJECT
public:
    explicit TMapImage(QWidget* parent = nullptr);

    // Shown at its natural size from the top-left corner, never stretched.
    // Without one, whatever lies beneath shows through.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

signals:
    // Every movement over the picture, and while the left button is held
    // after a press on it, also outside it; so x and y may be negative.
    void pointerMoved(int x, int y);
    // The left button came up over the picture after going down on it.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage picture_;
    bool leftPressedHere_ = false;
};
