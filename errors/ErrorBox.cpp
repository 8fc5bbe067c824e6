/*
 * Shows a message in a modal error box, ending it with a full stop where needed.
 */
#include "errors/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>

QString WithFullStop(const QString& message)
{
    // The empty test must come first, as back() needs a character; "d" (0x64) sorts above "."
    // (0x2E) and gains a stop, ")" (0x29) does not.
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

void ShowErrorBox(QWidget* parent, const QString& message)
{
    QString title = QApplication::applicationDisplayName();
    if (title.isEmpty())
        title = QString::fromLatin1(kApplicationTitle);
    QMessageBox box(QMessageBox::Critical, title, WithFullStop(message), QMessageBox::Ok, parent);
    // Runs a nested event loop until the box closes, so the box can live on the stack.
    box.exec();
}
