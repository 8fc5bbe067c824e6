#include "compass/CompassFace.h"

#include <QGuiApplication>
#include <QString>

static void registerCompassPictures()
{
    // The pictures sit in this static library, where nothing else refers to
    // their object file: without this call the linker would leave it out.
    static const bool registered = [] {
        Q_INIT_RESOURCE(assets);
        return true;
    }();
    (void)registered;
}

QPixmap LoadCompassFace(qreal devicePixelRatio)
{
    registerCompassPictures();
    // Picked by hand rather than left to QPixmap, which only looks for
    // "@2x" files when loaded through QIcon.
    const bool dense = devicePixelRatio > 1.0;
    QPixmap face(dense ? QStringLiteral(":/assets/compass_face@2x.png")
                       : QStringLiteral(":/assets/compass_face.png"));
    face.setDevicePixelRatio(dense ? 2.0 : 1.0);
    return face;
}

QPixmap LoadCompassFace()
{
    return LoadCompassFace(qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
}
