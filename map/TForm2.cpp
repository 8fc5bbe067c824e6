#include "map/TForm2.h"

#include "common/Application.h"
#include "common/Colours.h"
#include "common/ErrorBox.h"
#include "common/LayoutFont.h"
#include "fileaccess/FileAccess.h"
#include "map/BmpFile.h"
#include "map/TMapImage.h"
#include "places/Loaders.h"
#include "places/MapCoords.h"
#include "places/MapMarkers.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// 997 x 720 outside, less a usual frame (4 pixels a side) and title bar (19).
constexpr int kClientWidth = 989;
constexpr int kClientHeight = 693;
constexpr QPoint kWindowPos(14, 9);

// The scrollable area ends where MapPanel does.
constexpr QRect kMapPanelRect(3, 1, 1154, 750);
constexpr QSize kContentSize(kMapPanelRect.x() + kMapPanelRect.width(), kMapPanelRect.y() + kMapPanelRect.height());
constexpr QRect kImageRect(2, 2, 1149, 741);
constexpr QRect kLabel1Rect(466, 724, 39, 13);
constexpr QRect kLabel2Rect(596, 724, 39, 13);
// Where the map first opens: on the airfields rather than the empty corner.
constexpr int kStartScrollX = 185;
constexpr int kStartScrollY = 79;

QFont MapFont(int pixelSize) { return LayoutFont(pixelSize, true); }

void Filled(QWidget* w)
{
    w->setBackgroundRole(QPalette::Window);
    w->setAutoFillBackground(true);
}

int LabelValue(const QLabel* label)
{
    bool ok = false;
    const int value = label->text().toInt(&ok);
    if (!ok)
        throw std::runtime_error("'" + label->text().toStdString() + "' is not a valid integer value");
    return value;
}

// The map from its top-left corner on white. A map of exactly the picture's
// size is the picture itself: sharing its pixels (QImage copies on write)
// spares a second 3.4 MB buffer, its fill and the copy.
QImage ShownPicture(const QImage& map)
{
    if (map.size() == kImageRect.size() && map.format() == QImage::Format_RGB32)
        return map;
    QImage shown(kImageRect.size(), QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPainter painter(&shown);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), map);
    return shown;
}

}  // namespace

TForm2::TForm2(Globals& globals, QWidget* parent) : QWidget(parent, Qt::Window), g_(globals)
{
    setObjectName(QStringLiteral("Form2"));
    // Only the main window keeps the program running, and closing this one
    // must leave it whole for the next "Select From Map".
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildLayout();
    connect(Image1, &TMapImage::pointerMoved, this, &TForm2::Image1MouseMove);
    connect(Image1, &TMapImage::clicked, this, &TForm2::Image1Click);
    // No window is up yet, so the box has no parent; the map window is still
    // built whole and picking works even without a picture.
    Guarded(nullptr, [this] { FormCreate(); });
}

void TForm2::BuildLayout()
{
    setWindowTitle(QString::fromLatin1(kApplicationTitle) + QStringLiteral("  Select From Map"));
    move(kWindowPos);
    resize(kClientWidth, kClientHeight);
    Filled(this);
    setFont(MapFont(16));

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setWidgetResizable(false);
    Filled(ScrollBox->viewport());
    // A style that draws no groove (Breeze) shows a bar's own background
    // behind its arrows: filled, that is the highlight they are drawn to read on.
    for (QScrollBar* bar : {ScrollBox->horizontalScrollBar(), ScrollBox->verticalScrollBar()})
        Filled(bar);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollBox);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("MapContent"));
    content->resize(kContentSize);
    Filled(content);

    MapPanel = new QFrame(content);
    MapPanel->setObjectName(QStringLiteral("MapPanel"));
    MapPanel->setGeometry(kMapPanelRect);
    MapPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    MapPanel->setLineWidth(1);
    Filled(MapPanel);

    Image1 = new TMapImage(MapPanel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(kImageRect);
    Image1->setAccessibleName(QStringLiteral("Map"));
    Image1->setAccessibleDescription(QStringLiteral("Click a point to pick it as the next end of the route"));

    auto hiddenLabel = [this](const char* name, const QRect& rect) {
        auto* l = new QLabel(QStringLiteral("0"), MapPanel);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(rect);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(MapFont(11));
        Filled(l);
        l->hide();
        return l;
    };
    Label1 = hiddenLabel("Label1", kLabel1Rect);
    Label2 = hiddenLabel("Label2", kLabel2Rect);

    ScrollBox->setWidget(content);
    FollowDesktopColours(this, [this](const LayoutColours& colours) { ApplyColours(colours); });
}

void TForm2::ApplyColours(const LayoutColours& colours)
{
    setPalette(colours.window);
    for (QLabel* l : {Label1, Label2})
        l->setPalette(colours.box);
    // Both scroll bars run in the highlight colour, so the map's edges stand
    // out from the grey of everything around them.
    for (QScrollBar* bar : {ScrollBox->horizontalScrollBar(), ScrollBox->verticalScrollBar()})
        bar->setPalette(colours.scrollBar);
}

void TForm2::FormCreate()
{
    MapBitmap = QImage();
    mapPending_ = false;
    // Every fault the headers show is told now, before the main window
    // appears; the pixels themselves are not needed before the window is
    // first shown, and most players never open it.
    const BmpCheck check = CheckBmpFile(MapPath());
    if (check.decodeNow || check.empty)
        ReadMap();
    else
        mapPending_ = true;
}

std::string TForm2::MapPath() const { return JoinPath(g_.DataDir, kMapFile); }

void TForm2::ReadMap()
{
    MapBitmap = LoadBmpFile(MapPath());
    // Painted on, and scrolled fastest, as 32-bit pixels.
    if (!MapBitmap.isNull() && MapBitmap.format() != QImage::Format_RGB32)
        MapBitmap.convertTo(QImage::Format_RGB32);
    DrawAirfields();
    Image1->setPicture(ShownPicture(MapBitmap));
}

void TForm2::DrawAirfields()
{
    if (MapBitmap.isNull())
        return;
    QPainter painter(&MapBitmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(QColor(QRgb(kMarkerFillRgb)));
    QPen pen(Qt::black, kMarkerPen);
    // Square corners: the default bevel join would nick one pixel off each.
    pen.setJoinStyle(Qt::MiterJoin);
    for (const AirfieldMarker& m : AirfieldMarkers(g_)) {
        pen.setColor(QColor(QRgb(m.OutlineRgb)));
        painter.setPen(pen);
        painter.drawRect(QRectF(m.X - kMarkerHalf, m.Y - kMarkerHalf, 2 * kMarkerHalf, 2 * kMarkerHalf));
    }
}

void TForm2::FormClose() {}

void TForm2::Image1MouseMove(int x, int y)
{
    Guarded(this, [&] {
        MouseX = x;
        MouseY = y;
        if (InPickRange(x, y)) {
            Label1->setText(QString::number(x + 1));
            Label2->setText(QString::number(y + 1));
        }
    });
}

void TForm2::Image1Click()
{
    Guarded(this, [this] {
        PickPixelX = LabelValue(Label1);
        PickPixelZ = MapBottomY - LabelValue(Label2);
        GetFromMap();
    });
}

void TForm2::GetFromMap()
{
    const GamePos pos = MapToGame(PickPixelX, PickPixelZ);
    emit picked(pos.X, pos.Z, QStringLiteral("Selected From Map"));
}

void TForm2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (mapPending_) {
        mapPending_ = false;
        // The file was checked at start-up, but may have changed since. The
        // box waits until the window is up, over it; the window stays empty
        // and usable, and picking does not need the picture.
        try {
            ReadMap();
        } catch (const std::exception& e) {
            MapBitmap = QImage();
            QMetaObject::invokeMethod(
                this, [this, message = QString::fromUtf8(e.what())] { ShowErrorBox(this, message); },
                Qt::QueuedConnection);
        }
    }
    // Only the first time: the map opens again where the user left it.
    // By now the scroll bars know their range, which clamps the start.
    if (!scrollPlaced_) {
        scrollPlaced_ = true;
        ScrollBox->horizontalScrollBar()->setValue(kStartScrollX);
        ScrollBox->verticalScrollBar()->setValue(kStartScrollY);
    }
}

void TForm2::closeEvent(QCloseEvent* event)
{
    Guarded(this, [this] { FormClose(); });
    // Accepted, and not deleted on close: the window is only hidden.
    event->accept();
}
