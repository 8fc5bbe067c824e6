#include "compass/CompassFace.h"

#include <QAccessibleWidget>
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

namespace {

// A label holding no pixmap would be text to a screen reader; the face is a
// picture.
QAccessibleInterface* FaceAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("TCompassFace") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    return nullptr;
}

}  // namespace

TCompassFace::TCompassFace(QWidget* parent) : QLabel(parent)
{
    static const bool accessible = (QAccessible::installFactory(FaceAccessible), true);
    Q_UNUSED(accessible);
}

QSize TCompassFace::sizeHint() const { return {kCompassFaceWidth, kCompassFaceHeight}; }

// Each drawing is read when first painted, at the density it is painted at.
void TCompassFace::paintEvent(QPaintEvent*)
{
    const bool dense = devicePixelRatioF() > 1.0;
    QPixmap& face = dense ? dense_ : normal_;
    if (face.isNull())
        face = LoadCompassFace(devicePixelRatioF());
    QPainter painter(this);
    painter.drawPixmap(0, 0, face);
}
