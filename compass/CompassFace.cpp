#include "compass/CompassFace.h"

#include "compass/FacePixels.h"

#include <QGuiApplication>
#include <QImage>

QPixmap LoadCompassFace(qreal devicePixelRatio)
{
    // Picked by hand rather than left to QPixmap, which only looks for
    // "@2x" files when loaded through QIcon.
    const bool dense = devicePixelRatio > 1.0;
    const int scale = dense ? 2 : 1;
    const int width = kCompassFaceWidth * scale;
    // The pixels stay where the program keeps them: a read-only image
    // shares them with the pixmap, which copies them only if written to.
    QImage face(dense ? kCompassFacePixels2x : kCompassFacePixels, width, kCompassFaceHeight * scale, width * 4,
                QImage::Format_RGB32);
    face.setDevicePixelRatio(scale);
    return QPixmap::fromImage(face);
}

QPixmap LoadCompassFace() { return LoadCompassFace(qGuiApp ? qGuiApp->devicePixelRatio() : 1.0); }
