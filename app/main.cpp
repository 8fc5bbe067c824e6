#include "app/Program.h"
#include "common/Application.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The application's name, not a display name: Qt would append a display
    // name to every window title, and the titles are exactly as laid out.
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    // Lets the desktop match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));

    Program program;
    program.Show();
    return app.exec();
}
