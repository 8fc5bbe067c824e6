#pragma once
// The map window: the map picture with a marker on every airfield. A click
// on it picks the next end of the route at that point; the pick leaves as a
// signal, which the program hands on exactly as a pick from a list.
#include "places/Globals.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <string>

struct LayoutColours;
class QFrame;
class QLabel;
class QScrollArea;
class TMapImage;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    // Built hidden, right after the main window; reads the map picture at
    // once and shows any error before the main window appears.
    explicit TForm2(Globals& globals, QWidget* parent = nullptr);

    // The scrolling client area, and the controls in the order they are created.
    QScrollArea* ScrollBox = nullptr;
    QFrame* MapPanel = nullptr;
    TMapImage* Image1 = nullptr;
    // Never shown: they hold the last position on the map that can be picked.
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

    // The picture as read, with the airfield markers drawn on it; read when
    // the window is first shown, unless it had to be decoded at start-up to
    // be checked.
    QImage MapBitmap;
    int32_t MouseX = 0;
    int32_t MouseY = 0;
    int32_t PickPixelX = 0;
    int32_t PickPixelZ = 0;

    void FormCreate();
    void DrawAirfields();
    void FormClose();
    void Image1MouseMove(int x, int y);
    void Image1Click();
    void GetFromMap();

    // The window and its controls in these colours; the window follows the
    // desktop's as they change.
    void ApplyColours(const LayoutColours& colours);

signals:
    // A point of the map picked as the next end of the route, in game units.
    void picked(int32_t x, int32_t z, const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLayout();
    std::string MapPath() const;
    // Reads the map, marks the airfields and gives Image1 its picture.
    void ReadMap();

    Globals& g_;
    // Whether the picture waits to be read when the window is first shown.
    bool mapPending_ = false;
    bool scrollPlaced_ = false;
};
