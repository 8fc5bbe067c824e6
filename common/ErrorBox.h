#pragma once
// The one place where an error that escapes a handler is shown to the user.
#include <QString>

#include <exception>
#include <utility>

class QWidget;

// Adds the closing full stop unless the text already ends in "." or in a
// character that sorts before it (")", "!", a blank ...).
QString WithFullStop(const QString& message);

// A modal box captioned with the application title, the error icon and OK.
void ShowErrorBox(QWidget* parent, const QString& message);

// A modal box with the error icon and OK, in the windows' colours.
void ShowMessageBox(QWidget* parent, const QString& title, const QString& text);

// Runs one event handler; whatever it throws ends it and is shown in the
// error box, so no exception ever reaches Qt's event loop.
template <class Handler> void Guarded(QWidget* parent, Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& e) {
        ShowErrorBox(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorBox(parent, QStringLiteral("Unexpected error"));
    }
}
