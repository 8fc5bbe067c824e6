#include "compass/CompassFace.h"

#include <QImageReader>
#include <QPainter>

// Outside any namespace, as Q_INIT_RESOURCE requires. A static library's
// resources register only when called for.
static void InitCompassResources() { Q_INIT_RESOURCE(compass); }

QPixmap LoadCompassFace(qreal devicePixelRatio)
{
    InitCompassResources();
    const bool dense = devicePixelRatio > 1.0;
    QImageReader reader(
        dense ? QStringLiteral(":/compass/compass_face@2x.png") : QStringLiteral(":/compass/compass_face.png"), "png");
    // Qt's own PNG reader, without loading every image-format plugin first
    // to ask whether one of them reads PNG better.
    reader.setAutoDetectImageFormat(false);
    QPixmap face = QPixmap::fromImage(reader.read());
    face.setDevicePixelRatio(dense ? 2 : 1);
    return face;
}

TCompassFace::TCompassFace(QWidget* parent) : QLabel(parent)
{
    // The label holds the face at one scale: it gives the label its size
    // and makes it a picture to a screen reader.
    setPixmap(LoadCompassFace(1.0));
}

void TCompassFace::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (devicePixelRatioF() <= 1.0) {
        painter.drawPixmap(0, 0, pixmap());
        return;
    }
    if (dense_.isNull())
        dense_ = LoadCompassFace(devicePixelRatioF());
    painter.drawPixmap(0, 0, dense_);
}
