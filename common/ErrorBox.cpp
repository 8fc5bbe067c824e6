#include "common/ErrorBox.h"

#include "common/Application.h"
#include "common/Colours.h"
#include "places/LoadError.h"

#include <QApplication>
#include <QMessageBox>

QString WithFullStop(const QString& message) { return QString::fromStdString(WithFullStop(message.toStdString())); }

void ShowErrorBox(QWidget* parent, const QString& message)
{
    QString title = QApplication::applicationDisplayName();
    if (title.isEmpty())
        title = QString::fromLatin1(kApplicationTitle);
    ShowMessageBox(parent, title, WithFullStop(message));
}

void ShowMessageBox(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    // A box is a window of its own and takes no colours from its parent.
    box.setPalette(DesktopColours().dialog);
    box.exec();
}
