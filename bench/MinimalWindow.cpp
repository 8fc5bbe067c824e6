// The least a Qt Widgets program can do to put a window on screen: the floor
// that scripts/startup.sh holds Talvane's start-up time and memory against.
// Built a second time with MINIMAL_WITH_LABEL, it also shows one line of
// text, which is what loads the font machinery the bare window never needs.
#include <QApplication>
#include <QWidget>
#ifdef MINIMAL_WITH_LABEL
#include <QLabel>
#endif

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
#ifdef MINIMAL_WITH_LABEL
    window.setWindowTitle(QStringLiteral("Minimal label"));
    auto* label = new QLabel(QStringLiteral("From Pos X"), &window);
    label->move(10, 10);
#else
    window.setWindowTitle(QStringLiteral("Minimal"));
#endif
    window.show();
    return app.exec();
}
