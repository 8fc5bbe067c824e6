#include "app/TListBox.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

namespace {

// The list's accessibility interface is the list's own, not Qt's: Qt's
// rows and Qt's selection interface write into the selection model
// directly, where a choice made through them cannot be told from one made
// by code, so a row chosen by an assistive tool was highlighted and never
// picked. Here every way of choosing a row goes through SelectAsUser.

// One row of the list, as a screen reader reads it and as a tool chooses it.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(TListBox* list, int row) : list_(list), row_(row) {}

    bool isValid() const override { return list_ && row_ < list_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? list_->item(row_)->text() : QString();
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = list_->visualItemRect(list_->item(row_));
        return r.translated(list_->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid())
            return st;
        const QListWidgetItem* item = list_->item(row_);
        st.selectable = st.focusable = (item->flags() & Qt::ItemIsSelectable) != 0;
        st.selected = item->isSelected();
        st.focused = list_->currentRow() == row_;
        st.disabled = !list_->isEnabled();
        st.invisible =
            !list_->isVisible() || !QRect(list_->mapToGlobal(QPoint(0, 0)), list_->size()).intersects(rect());
        return st;
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    // Toggle, the row's one action, picks it as a click does: a click on
    // the selected row picks it again, and none leaves the list empty.
    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString& name) override
    {
        if (name == toggleAction() && list_)
            list_->SelectAsUser(row_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TListBox> list_;
    int row_;
};

class ListAccessible : public QAccessibleWidget
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    ,
                       public QAccessibleSelectionInterface
#endif
{
public:
    explicit ListAccessible(TListBox* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~ListAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(rows_))
            QAccessible::deleteAccessibleInterface(id);
    }

    TListBox* List() const { return static_cast<TListBox*>(widget()); }

    // The rows alone, as Qt's own list has it: the scroll bars are not
    // the screen reader's business.
    int childCount() const override { return List()->count(); }

    // One interface a row for the list's life: an AT-SPI client holds the
    // row by its id.
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto found = rows_.constFind(index); found != rows_.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto* row = new RowAccessible(List(), index);
        rows_.insert(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (auto it = rows_.constBegin(); it != rows_.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key() < childCount() ? it.key() : -1;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QListWidgetItem* item = List()->itemAt(List()->viewport()->mapFromGlobal(QPoint(x, y)));
        return item ? child(List()->row(item)) : nullptr;
    }

    QAccessibleInterface* focusChild() const override { return child(List()->currentRow()); }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        if (t == QAccessible::SelectionInterface)
            return static_cast<QAccessibleSelectionInterface*>(this);
#endif
        return QAccessibleWidget::interface_cast(t);
    }

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    int selectedItemCount() const override { return int(List()->selectedItems().size()); }
    QList<QAccessibleInterface*> selectedItems() const override
    {
        QList<QAccessibleInterface*> rows;
        for (const QListWidgetItem* item : List()->selectedItems())
            rows.append(child(List()->row(item)));
        return rows;
    }
    bool select(QAccessibleInterface* childItem) override
    {
        const int row = indexOfChild(childItem);
        return row >= 0 && List()->SelectAsUser(row);
    }
    // A user can only move the selection, never empty the list of it.
    bool unselect(QAccessibleInterface*) override { return false; }
    bool selectAll() override { return false; }
    bool clear() override { return false; }
#endif

private:
    mutable QHash<int, QAccessible::Id> rows_;
};

QAccessibleInterface* ListAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TListBox") && object->isWidgetType())
        return new ListAccessible(static_cast<TListBox*>(object));
    return nullptr;
}

}  // namespace

TListBox::TListBox(QWidget* parent) : QListWidget(parent)
{
    static const bool accessible = (QAccessible::installFactory(ListAccessibleFactory), true);
    Q_UNUSED(accessible);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setUniformItemSizes(true);
}

bool TListBox::SelectAsUser(int row)
{
    if (!isEnabled() || row < 0 || row >= count() || !(item(row)->flags() & Qt::ItemIsSelectable))
        return false;
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    ReportSelection();
    return true;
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
