#include "app/TListBox.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

TListBox::TListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setUniformItemSizes(true);
}

void TListBox::ReportSelection()
{
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;  // a click beside the items selects nothing and picks nothing
    emit userSelected(row(selected.first()));
}

void TListBox::mousePressEvent(QMouseEvent* event)
{
    pressedHere_ = event->button() == Qt::LeftButton;
    QListWidget::mousePressEvent(event);
    // The press that brings the focus here can first make a position field
    // check its text and show a box; the button then comes up while the box
    // holds the input, and that release never reaches the list. The click is
    // complete all the same, so the item it highlighted is picked now.
    if (pressedHere_ && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        pressedHere_ = false;
        ReportSelection();
    }
}

void TListBox::mouseReleaseEvent(QMouseEvent* event)
{
    // The pick is made when the button comes up, so a press dragged across
    // the list picks the one place it ends on, and a click on the place that
    // is already selected picks it again.
    const bool wasPressed = pressedHere_ && event->button() == Qt::LeftButton;
    pressedHere_ = false;
    QListWidget::mouseReleaseEvent(event);
    if (wasPressed)
        ReportSelection();
}

void TListBox::keyPressEvent(QKeyEvent* event)
{
    // With nothing selected yet, the first arrow key selects the item the
    // focus frame is on (the first one after tabbing in) instead of moving
    // past it, so the top of the list can be picked from the keyboard.
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    if (arrow && event->modifiers() == Qt::NoModifier && selectedItems().isEmpty() && count() > 0) {
        setCurrentRow(currentRow() >= 0 ? currentRow() : 0, QItemSelectionModel::ClearAndSelect);
        ReportSelection();
        return;
    }
    QListWidgetItem* before = selectedItems().isEmpty() ? nullptr : selectedItems().first();
    QListWidget::keyPressEvent(event);
    QListWidgetItem* after = selectedItems().isEmpty() ? nullptr : selectedItems().first();
    if (after && after != before)
        ReportSelection();
}
