#pragma once
// Answers message boxes that code under test opens modally, and records what
// each one showed, so that a test can drive a handler that blocks on a box.
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    const QWidget* parent = nullptr;
};

class ModalAnswerer {
public:
    ModalAnswerer();
    ~ModalAnswerer();
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;

    const QList<SeenBox>& seen() const { return seen_; }

    // Runs while a box is up, just before it is answered: what a user does
    // meanwhile (a mouse button let go, say) reaches the program then.
    std::function<void()> whileShown;

private:
    void poll();
    QTimer timer_;
    QList<SeenBox> seen_;
};
