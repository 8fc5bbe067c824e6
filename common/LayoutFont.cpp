#include "common/LayoutFont.h"

#include <QFontDatabase>
#include <QResource>
#include <QtGlobal>

// Outside any namespace, as Q_INIT_RESOURCE requires. A static library's
// resources register only when called for.
static void InitFontResources() { Q_INIT_RESOURCE(fonts); }

namespace {

void RegisterBundledFaces()
{
    static const bool registered = [] {
        InitFontResources();
        for (const char* path : {":/fonts/TalvaneSans-Bold.ttf", ":/fonts/TalvaneSans-Regular.ttf"}) {
            const QResource resource(QString::fromLatin1(path));
            // The resource is stored uncompressed and lives as long as the
            // program, so Qt can read the face in place.
            const QByteArray face =
                QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
            if (face.isEmpty() || QFontDatabase::addApplicationFontFromData(face) < 0)
                qWarning("Talvane: the bundled font %s could not be loaded", path);
        }
        return true;
    }();
    Q_UNUSED(registered);
}

}  // namespace

QFont LayoutFont(int pixelSize, bool bold)
{
    RegisterBundledFaces();
    QFont f(QString::fromLatin1(kLayoutFontFamily));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
