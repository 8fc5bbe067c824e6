#pragma once
// A pointer movement sent straight to a widget, as Qt delivers it: also
// outside the widget while a button is held, since the widget that saw the
// press keeps the mouse. QTest::mouseMove cannot hold a button.
#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

inline void MoveTo(QWidget* w, QPoint p, Qt::MouseButtons held = Qt::NoButton)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
