/*
 * Runs the tests under a QApplication, offscreen unless the environment names a platform.
 */
#include <QApplication>

#include "support/RunAllTests.h"

int main(int argc, char** argv)
{
    // Has to precede the QApplication, which picks its platform when constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvane"));
    ::testing::InitGoogleTest(&argc, argv);
    return RunAllTests();
}
