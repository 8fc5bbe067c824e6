#pragma once
// The map window: the map picture with a marker on every airfield. A click
// on it picks the next end of the route at that point; the pick leaves as a
// signal, which the program hands on exactly as a pick from a list.
#include "map/BmpFile.h"
#include "places/Globals.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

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

    // The picture as read, with the airfield markers drawn on it. A 24-bit
    // one is held packed instead (packedMap_), and this is empty: for good if
    // it is not of the shown picture's size, which is made from it at once,
    // and until the window is first shown if it is, when it becomes both.
    QImage MapBitmap;
    int32_t MouseX = 0;
    int32_t MouseY = 0;
    int32_t PickPixelX = 0;
    int32_t PickPixelZ = 0;

    // Whether a picture was read, in whichever form it is held.
    bool HoldsMap() const { return !MapBitmap.isNull() || !packedMap_.isNull(); }
    // The map as read with its markers, as 32-bit pixels, unpacked if need be.
    QImage MapPicture() const;

    void FormCreate();
    // Draws the markers that reach into `rows`, which are the map's rows
    // from `top` on, as they are read.
    void DrawAirfields(QImage& rows, int top);
    void FormClose();
    void Image1MouseMove(int x, int y);
    void Image1Click();
    void GetFromMap();

signals:
    // A point of the map picked as the next end of the route, in game units.
    void picked(int32_t x, int32_t z, const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLayout();

    Globals& g_;
    PackedPicture packedMap_;
    bool scrollPlaced_ = false;
};
