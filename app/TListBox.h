#pragma once
// A list of places whose every selection by the user is one pick.
#include <QListWidget>
#include <QStyledItemDelegate>

class TListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TListBox(QWidget* parent = nullptr);

    // Selects the row as the user's own choice, as a click on it does, and
    // reports it: how an assistive tool (voice control, switch access, a
    // script through AT-SPI) picks, through the accessibility interface the
    // list gives itself. False where a click would pick nothing.
    bool SelectAsUser(int row);

signals:
    // Raised once for each selection the user makes, with the mouse or the
    // keyboard; never for items added or selected from code.
    void userSelected(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ReportSelection();
    bool pressedHere_ = false;
};

// Rows of a fixed height, as the lists were laid out.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    FixedRowDelegate(int rowHeight, QObject* parent) : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight_};
    }

private:
    int rowHeight_;
};
