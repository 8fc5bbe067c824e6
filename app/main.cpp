#include "app/ErrorBox.h"
#include "app/Placement.h"
#include "app/TForm1.h"
#include "map/TForm2.h"
#include "places/Globals.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The application's name, not a display name: Qt would append a display
    // name to every window title, and the titles are exactly as laid out.
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    // Lets the desktop match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.talvane.Talvane"));

    Globals globals;  // lives as long as both windows
    TForm1 form1(globals);
    TForm2 form2(globals, form1);
    form1.SetMapWindow(&form2);

    // Before the first show the frame is not known yet; a position set now
    // is that of the frame's corner, which the window manager then keeps.
    if (const QScreen* screen = form1.screen())
        form1.move(CentredTopLeft(form1.frameGeometry().size(), screen->availableGeometry()));
    form1.show();
    return app.exec();
}
