#pragma once
// The main window: the place lists, the route fields, the compass and the
// results. Handlers turn events into calls on the route and show what comes
// back; the route's states and arithmetic live in route/.
#include "places/Globals.h"
#include "route/Route.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>

struct LayoutColours;
class QFocusEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class TCompass;
class TListBox;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Builds the layout and runs FormCreate, whose errors are shown at once.
    explicit TForm1(Globals& globals, QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, in the order they are created.
    QLabel* Image2 = nullptr;
    TCompass* Compass1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* HeadingLabel = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    QPushButton* ComputeButton = nullptr;
    QLineEdit* FromEdit = nullptr;
    QLineEdit* ToEdit = nullptr;
    TListBox* AirfieldListBox = nullptr;
    TListBox* BridgeListBox = nullptr;
    QPushButton* CloseButton = nullptr;
    QLineEdit* FromXEdit = nullptr;
    QLineEdit* FromZEdit = nullptr;
    QLineEdit* ToXEdit = nullptr;
    QLineEdit* ToZEdit = nullptr;
    QPushButton* ClearButton = nullptr;
    TListBox* CityListBox = nullptr;
    QLineEdit* MPHEdit = nullptr;
    QLineEdit* KormundTimeEdit = nullptr;
    QLineEdit* MilesEdit = nullptr;
    QLineEdit* KilometerEdit = nullptr;
    QPushButton* Button1 = nullptr;

    void ComputeButtonClick();
    void FormCreate();
    void AirfieldListBoxClick();
    void BridgeListBoxClick();
    // Compute's two steps as the window sees them: the route works out the
    // heading (only while it is ready) and the distance and time; these
    // turn the compass and fill the fields with what came back.
    void ComputeAngle(int heading);
    void ComputeFlightTime(const FlightTime& flight);
    void CloseButtonClick();
    void ClearButtonClick();
    void FromXEditExit();
    void FromZEditExit();
    void ToXEditExit();
    void ToZEditExit();
    void CityListBoxClick();
    void Button1Click();
    void Button1Press();

    // The one way a pick, from a list or from the map, reaches the route.
    void PickEndpoint(int32_t x, int32_t z, const QString& name);

    // The map window that "Select From Map" shows; it is built after this
    // one, and the program object hands it over.
    void SetMapWindow(QWidget* mapWindow) { mapWindow_ = mapWindow; }

    Globals& globals() { return g_; }

    // The window and its controls in these colours; the window follows the
    // desktop's as they change.
    void ApplyColours(const LayoutColours& colours);

protected:
    // The position fields' focus-out, which knows why the focus went.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void ConnectHandlers();
    template <class Record, std::size_t N>
    void PickFromList(const TListBox* list, const std::array<Record, N>& table, int count);
    void TakeTypedPosition(QLineEdit* field, Coordinate coordinate);
    void ShowComputeButton(ComputeButtonChange change);
    bool IsLeftForAnotherControl(const QFocusEvent* event) const;

    Globals& g_;
    Route route_{g_};
    QPointer<QWidget> mapWindow_;
};
