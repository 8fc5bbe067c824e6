#include "app/ErrorBox.h"
#include "app/TForm1.h"
#include "map/TForm2.h"
#include "places/Globals.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QApplication::setApplicationDisplayName(QString::fromLatin1(kApplicationTitle));
    // Lets the desktop match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.talvane.Talvane"));

    Globals globals;  // lives as long as both windows
    TForm1 form1(globals);
    TForm2 form2(globals, form1);
    form1.SetMapWindow(&form2);

    if (const QScreen* screen = form1.screen()) {
        QRect frame = form1.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form1.move(frame.topLeft());
    }
    form1.show();
    return app.exec();
}
