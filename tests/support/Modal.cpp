/*
 * Looks every 5 ms for a visible modal message box, records it and clicks its first button. The
 * timer still fires while the box blocks its caller, because the box runs an event loop of its
 * own.
 */
#include "support/Modal.h"

#include <QAbstractButton>
#include <QApplication>

ModalAnswerer::ModalAnswerer()
{
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
}

ModalAnswerer::~ModalAnswerer() { timer_.stop(); }

void ModalAnswerer::poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    SeenBox s;
    s.title = box->windowTitle();
    s.text = box->text();
    s.icon = box->icon();
    s.parent = box->parentWidget();
    for (QAbstractButton* b : box->buttons())
        s.buttons << b->text();
    // Recorded before whileShown runs, so the callback already finds this box in seen().
    seen_.append(s);
    if (whileShown)
        whileShown();
    if (!box->buttons().isEmpty())
        box->buttons().first()->click();
    else
        box->reject();
}
