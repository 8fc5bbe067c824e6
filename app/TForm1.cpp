#include "app/TForm1.h"

#include "app/TListBox.h"
#include "common/Application.h"
#include "common/Colours.h"
#include "common/ErrorBox.h"
#include "common/LayoutFont.h"
#include "compass/TCompass.h"
#include "fileaccess/FileAccess.h"
#include "places/CityNames.h"
#include "places/Loaders.h"
#include "route/TypedPosition.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <iterator>
#include <stdexcept>

namespace {

constexpr int kClientWidth = 771;  // 779 x 635 outside, less a usual frame and title bar
constexpr int kClientHeight = 608;
constexpr int kListItemHeight = 13;
QFont WindowFont(bool bold) { return LayoutFont(11, bold); }

// Place names are held as UTF-8 (places/Globals.h). Characters the window's
// face lacks are drawn from the system's fonts, as Qt falls back per character.
QString FromFile(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

TForm1::TForm1(Globals& globals, QWidget* parent) : QWidget(parent), g_(globals)
{
    setObjectName(QStringLiteral("Form1"));
    BuildLayout();
    ConnectHandlers();
    // Errors here are shown before any window is; the window is still built
    // whole, so start-up goes on with whatever was read.
    Guarded(nullptr, [this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::BuildLayout()
{
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    resize(kClientWidth, kClientHeight);
    setAutoFillBackground(true);
    // A line edit lays its text out in the application's font before it
    // takes its own, which would open the desktop's default face for
    // nothing, at a cost in start-up time and memory that scripts/startup.sh
    // shows. With the application's font set to the controls' face while
    // they are built, only the bundled faces are opened.
    const QFont controlFont = WindowFont(true);
    const QFont applicationFont = QApplication::font();
    QApplication::setFont(controlFont);
    setFont(controlFont);

    auto place = [&](QWidget* w, const char* name, int x, int y, int width, int height) {
        w->setObjectName(QString::fromLatin1(name));
        w->setFont(controlFont);
        w->setGeometry(x, y, width, height);
    };
    // Labels that size themselves keep their top-left corner and follow their text.
    auto label = [&](const char* name, int x, int y, int width, int height, const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        place(l, name, x, y, width, height);
        l->adjustSize();
        l->move(x, y);
        return l;
    };
    auto fixedLabel = [&](const char* name, int x, int y, int width, int height, const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        place(l, name, x, y, width, height);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return l;
    };
    auto button = [&](const char* name, int x, int y, int width, int height, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        place(b, name, x, y, width, height);
        // Enter presses the focused button, as Space does, as on the desktop
        // the program comes from; outside a dialog no button is the default.
        b->setAutoDefault(true);
        return b;
    };
    auto edit = [&](const char* name, int x, int y, int width, int height, const char* text, bool readOnly) {
        auto* e = new QLineEdit(QString::fromLatin1(text), this);
        place(e, name, x, y, width, height);
        e->setReadOnly(readOnly);
        return e;
    };
    auto list = [&](const char* name, int x, int y, int width, int height) {
        auto* l = new TListBox(this);
        place(l, name, x, y, width, height);
        l->setItemDelegate(new FixedRowDelegate(kListItemHeight, l));
        return l;
    };

    Image2 = new TCompassFace(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->move(0, 0);
    Image2->adjustSize();  // sized to its picture

    Compass1 = new TCompass(this);
    Compass1->setObjectName(QStringLiteral("Compass1"));
    Compass1->move(63, 63);
    Compass1->resize(184, 184);
    Compass1->setHeading(330);
    Compass1->setNeedleLength(95);
    Compass1->setNeedleWidth(4);
    Compass1->setColor(QColor(69, 69, 69));
    Compass1->setSize(0);
    Compass1->setOuterCircleWidth(2);
    Compass1->setCenterCircleWidth(39);
    Compass1->setCenterCircleColor(QColor(119, 119, 119));
    Compass1->setNeedleColor(QColor(255, 255, 255));

    Label4 = label("Label4", 7, 384, 36, 13, "From :");
    Label5 = label("Label5", 6, 428, 28, 13, "To : ");
    Label6 = label("Label6", 183, 384, 48, 13, "Heading");
    Label1 = fixedLabel("Label1", 352, 16, 64, 13, "Airfields");
    Label3 = fixedLabel("Label3", 501, 16, 54, 13, "Bridges");
    Label2 = label("Label2", 328, 232, 65, 13, "From Pos X");
    Label7 = label("Label7", 328, 277, 65, 13, "From Pos Z");
    Label8 = label("Label8", 328, 324, 53, 13, "To Pos X");
    Label9 = label("Label9", 328, 367, 53, 13, "To Pos Z");
    HeadingLabel = fixedLabel("HeadingLabel", 183, 400, 48, 21, "");
    HeadingLabel->setAutoFillBackground(true);
    Label10 = label("Label10", 661, 16, 32, 13, "Cities");
    Label11 = label("Label11", 8, 484, 135, 13, "Flight Time @ 250 MPH");
    Label12 = label("Label12", 8, 528, 113, 13, "Kormund Time");
    Label12->setWordWrap(true);
    Label12->resize(113, Label12->heightForWidth(113));
    Label13 = label("Label13", 360, 428, 51, 13, "Distance");
    Label14 = label("Label14", 294, 448, 30, 13, "Miles");
    Label15 = label("Label15", 266, 502, 59, 13, "Kilometers");

    ComputeButton = button("ComputeButton", 69, 312, 75, 25, "Compute");
    FromEdit = edit("FromEdit", 7, 399, 119, 21, "", true);
    ToEdit = edit("ToEdit", 8, 444, 121, 21, "", true);
    AirfieldListBox = list("AirfieldListBox", 328, 32, 121, 177);
    BridgeListBox = list("BridgeListBox", 465, 32, 121, 489);
    CloseButton = button("CloseButton", 352, 560, 75, 25, "&Close");
    FromXEdit = edit("FromXEdit", 328, 246, 121, 21, "", false);
    FromZEdit = edit("FromZEdit", 328, 291, 121, 21, "", false);
    ToXEdit = edit("ToXEdit", 328, 337, 121, 21, "", false);
    ToZEdit = edit("ToZEdit", 328, 380, 121, 21, "", false);
    ClearButton = button("ClearButton", 170, 312, 75, 25, "Clear");
    CityListBox = list("CityListBox", 605, 32, 148, 500);
    // The game's fixed towns; item i picks record i of the town file.
    for (const char* city : kCityNames)
        CityListBox->addItem(QString::fromLatin1(city));
    MPHEdit = edit("MPHEdit", 8, 498, 208, 21, "", true);
    KormundTimeEdit = edit("KormundTimeEdit", 8, 543, 114, 21, "0", true);
    MilesEdit = edit("MilesEdit", 328, 444, 121, 21, "0", true);
    KilometerEdit = edit("KilometerEdit", 328, 499, 121, 21, "0", false);
    Button1 = button("Button1", 99, 344, 118, 25, "Select From Map");

    QWidget* tabOrder[] = {ComputeButton, FromEdit,        ToEdit,    AirfieldListBox, BridgeListBox, CloseButton,
                           FromXEdit,     FromZEdit,       ToXEdit,   ToZEdit,         ClearButton,   CityListBox,
                           MPHEdit,       KormundTimeEdit, MilesEdit, KilometerEdit,   Button1};
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);

    // What a screen reader says for each field: the text of the label beside it.
    const struct {
        QLabel* label;
        QWidget* field;
    } buddies[] = {{Label4, FromEdit},      {Label5, ToEdit},    {Label1, AirfieldListBox},  {Label3, BridgeListBox},
                   {Label10, CityListBox},  {Label2, FromXEdit}, {Label7, FromZEdit},        {Label8, ToXEdit},
                   {Label9, ToZEdit},       {Label11, MPHEdit},  {Label12, KormundTimeEdit}, {Label14, MilesEdit},
                   {Label15, KilometerEdit}};
    for (const auto& b : buddies) {
        b.label->setBuddy(b.field);
        b.field->setAccessibleName(b.label->text().remove(QLatin1Char(':')).trimmed());
    }
    // The heading label keeps its number as its name; "Heading" labels it.
    Label6->setBuddy(HeadingLabel);

    setFont(WindowFont(false));
    QApplication::setFont(applicationFont);

    FollowDesktopColours(this, [this](const LayoutColours& colours) { ApplyColours(colours); });
}

void TForm1::ApplyColours(const LayoutColours& colours)
{
    setPalette(colours.window);
    HeadingLabel->setPalette(colours.box);
}

void TForm1::ConnectHandlers()
{
    connect(ComputeButton, &QPushButton::clicked, this, [this] { ComputeButtonClick(); });
    connect(ClearButton, &QPushButton::clicked, this, [this] { ClearButtonClick(); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button1, &QPushButton::pressed, this, [this] { Button1Press(); });
    connect(AirfieldListBox, &TListBox::userSelected, this, [this] { AirfieldListBoxClick(); });
    connect(BridgeListBox, &TListBox::userSelected, this, [this] { BridgeListBoxClick(); });
    connect(CityListBox, &TListBox::userSelected, this, [this] { CityListBoxClick(); });
    for (QLineEdit* field : {FromXEdit, FromZEdit, ToXEdit, ToZEdit})
        field->installEventFilter(this);
}

void TForm1::FormCreate()
{
    LoadPlaceTables(g_, CurrentDirectory());
    for (int i = 0; i < g_.AirfieldCount; ++i)
        AirfieldListBox->addItem(FromFile(g_.Airfields[std::size_t(i)].Name));
    for (int i = 0; i < g_.BridgeCount; ++i)
        BridgeListBox->addItem(FromFile(g_.Bridges[std::size_t(i)].Name));
    ShowComputeButton(route_.StartUp());
    Compass1->setHeading(0);
}

void TForm1::ShowComputeButton(ComputeButtonChange change)
{
    if (change != ComputeButtonChange::Unchanged)
        ComputeButton->setEnabled(change == ComputeButtonChange::Enable);
}

void TForm1::PickEndpoint(int32_t x, int32_t z, const QString& name)
{
    const Picked p = route_.Pick(x, z);
    const bool from = p.end == RouteEnd::From;
    (from ? FromXEdit : ToXEdit)->setText(QString::number(p.x));
    (from ? FromZEdit : ToZEdit)->setText(QString::number(p.z));
    (from ? FromEdit : ToEdit)->setText(name);
    ShowComputeButton(p.compute);
}

namespace {
// The selected item's record, or none when the list shows no selection or
// the row lies beyond what the table holds.
template <class Record, std::size_t N>
const Record* SelectedRecord(const TListBox* list, const std::array<Record, N>& table, int count)
{
    const int i = list->currentRow();
    if (i < 0 || i >= count || i >= int(N) || !list->item(i)->isSelected())
        return nullptr;
    return &table[std::size_t(i)];
}
}  // namespace

template <class Record, std::size_t N>
void TForm1::PickFromList(const TListBox* list, const std::array<Record, N>& table, int count)
{
    Guarded(this, [&] {
        if (const Record* r = SelectedRecord(list, table, count))
            PickEndpoint(r->X, r->Z, FromFile(r->Name));
    });
}

void TForm1::AirfieldListBoxClick() { PickFromList(AirfieldListBox, g_.Airfields, g_.AirfieldCount); }

void TForm1::BridgeListBoxClick() { PickFromList(BridgeListBox, g_.Bridges, g_.BridgeCount); }

// The city list always holds its 38 towns; each picks its record, read or not.
void TForm1::CityListBoxClick() { PickFromList(CityListBox, g_.Cities, CityCapacity); }

void TForm1::ComputeButtonClick()
{
    Guarded(this, [this] {
        const Computed r = route_.Compute(QLocale().decimalPoint().toStdString());
        if (!r.error.empty())
            throw std::runtime_error(std::string(r.error));
        if (r.heading)
            ComputeAngle(*r.heading);
        if (r.flightTime)
            ComputeFlightTime(*r.flightTime);
    });
}

void TForm1::ComputeAngle(int heading)
{
    Compass1->setHeading(heading);
    if (Compass1->Heading() > 360)
        Compass1->setHeading(0);
    HeadingLabel->setText(QString::number(Compass1->Heading()));
}

void TForm1::ComputeFlightTime(const FlightTime& flight)
{
    KilometerEdit->setText(QString::fromStdString(flight.kilometresText));
    MilesEdit->setText(QString::fromStdString(flight.milesText));
    MPHEdit->setText(QString::fromStdString(flight.timeText));
    KormundTimeEdit->setText(QString::fromStdString(flight.totalSecondsText));
}

void TForm1::CloseButtonClick() { close(); }

void TForm1::ClearButtonClick()
{
    Guarded(this, [this] {
        for (QLineEdit* e : {FromXEdit, FromZEdit, ToXEdit, ToZEdit, FromEdit, ToEdit})
            e->clear();
        ShowComputeButton(route_.Clear());
        HeadingLabel->clear();
        Compass1->setHeading(0);
    });
}

void TForm1::TakeTypedPosition(QLineEdit* field, Coordinate coordinate)
{
    const std::string text = field->text().toStdString();
    switch (route_.Type(coordinate, text)) {
    case TypedPositionStatus::Empty:
    case TypedPositionStatus::Ok:
        return;
    case TypedPositionStatus::InvalidCharacter: {
        const auto message = kInvalidNumericalFormat;
        ShowMessageBox(this, QStringLiteral("Error"), QString::fromLatin1(message.data(), qsizetype(message.size())));
        field->clear();
        return;
    }
    case TypedPositionStatus::TooLarge:
        throw std::runtime_error(NotAValidIntegerMessage(text));
    }
}

void TForm1::FromXEditExit()
{
    Guarded(this, [this] { TakeTypedPosition(FromXEdit, Coordinate::FromX); });
}
void TForm1::FromZEditExit()
{
    Guarded(this, [this] { TakeTypedPosition(FromZEdit, Coordinate::FromZ); });
}
void TForm1::ToXEditExit()
{
    Guarded(this, [this] { TakeTypedPosition(ToXEdit, Coordinate::ToX); });
}
void TForm1::ToZEditExit()
{
    Guarded(this, [this] { TakeTypedPosition(ToZEdit, Coordinate::ToZ); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && IsLeftForAnotherControl(static_cast<QFocusEvent*>(event))) {
        if (watched == FromXEdit)
            FromXEditExit();
        else if (watched == FromZEdit)
            FromZEditExit();
        else if (watched == ToXEdit)
            ToXEditExit();
        else if (watched == ToZEdit)
            ToZEditExit();
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm1::IsLeftForAnotherControl(const QFocusEvent* event) const
{
    // A field is left when the focus goes to another control of this window,
    // by Tab, a click or an access key. The window losing the focus (another
    // window, the map, a box coming up) or a popup menu is not leaving it.
    switch (event->reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return false;
    default:
        break;
    }
    // By the time a field hears it has lost the focus, the new owner has it.
    const QWidget* now = QApplication::focusWidget();
    return now && now->window() == this;
}

// On Wayland only the compositor brings a window to the front, when the
// program asks it to activate one, and it may refuse.
static bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

void TForm1::Button1Press()
{
    Guarded(this, [this] {
        if (!mapWindow_ || !mapWindow_->isVisible() || !OnWayland())
            return;
        // A compositor activates a window only for the input that asked,
        // named by its serial, and Qt names the latest: after a click that is
        // the release, which GNOME Shell refuses, marking the map window as
        // wanting attention instead of bringing it back. So an open map
        // window is asked for at the press. The focus moving there may take
        // the press from the button, which then sends no click: the window is
        // already where the click would have brought it.
        mapWindow_->raise();
        mapWindow_->activateWindow();
    });
}

void TForm1::Button1Click()
{
    Guarded(this, [this] {
        if (!mapWindow_)
            return;
        // A minimised map window comes back as it was before.
        if (mapWindow_->isMinimized())
            mapWindow_->setWindowState(mapWindow_->windowState() & ~Qt::WindowMinimized);
        mapWindow_->show();
        mapWindow_->raise();
        mapWindow_->activateWindow();
    });
}
