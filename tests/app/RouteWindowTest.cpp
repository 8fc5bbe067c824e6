#include "app/TForm1.h"
#include "app/TListBox.h"
#include "compass/TCompass.h"
#include "support/DataFolder.h"
#include "support/EncodedText.h"
#include "support/Modal.h"
#include "support/SampleData.h"
#include "support/WorkedRoutes.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RouteWindow : public ::testing::Test {
protected:
    DataFolder folder;
    Globals g;
    TForm1 form{g};

    void Show()
    {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    void ClickItem(TListBox* list, int row)
    {
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    QStringList Route() const
    {
        return {form.FromEdit->text(), form.FromXEdit->text(), form.FromZEdit->text(),
                form.ToEdit->text(),   form.ToXEdit->text(),   form.ToZEdit->text()};
    }
    QStringList Results() const
    {
        return {form.HeadingLabel->text(), form.KilometerEdit->text(), form.MilesEdit->text(), form.MPHEdit->text(),
                form.KormundTimeEdit->text()};
    }
    // Leaves a position field with Tab, as a user would after typing.
    void Type(QLineEdit* field, const QString& text)
    {
        // Offscreen, nothing gives the focus back to the window after a box
        // closes; a window manager does that on a desktop.
        if (!form.isActiveWindow()) {
            form.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        }
        field->setFocus();
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Tab);
    }
};

TEST_F(RouteWindow, PicksFromEachListByMouseAndKeyboard)
{
    Show();
    ClickItem(form.AirfieldListBox, 0);
    EXPECT_EQ(g.PickCount, 1);
    EXPECT_EQ(Route(), (QStringList{"Florennes", "100000", "100000", "", "", ""}));
    EXPECT_FALSE(form.ComputeButton->isEnabled());

    ClickItem(form.CityListBox, 1);  // the list says "Dinant", the file's second town is "Dinant" too
    EXPECT_EQ(g.PickCount, 0);
    EXPECT_TRUE(g.RouteReady);
    EXPECT_TRUE(form.ComputeButton->isEnabled());
    EXPECT_EQ(Route(), (QStringList{"Florennes", "100000", "100000", "Dinant", "300000", "400000"}));

    // Arrow keys: one pick per step, and none at the end of the list.
    ClickItem(form.BridgeListBox, 0);
    EXPECT_EQ(form.FromEdit->text(), "Dinant");
    QTest::keyClick(form.BridgeListBox, Qt::Key_Down);
    EXPECT_EQ(form.ToEdit->text(), "Namur");
    EXPECT_EQ(form.ToXEdit->text(), "-500");
    QTest::keyClick(form.BridgeListBox, Qt::Key_Down);
    EXPECT_EQ(form.FromEdit->text(), "Remagen");
    EXPECT_EQ(g.PickCount, 1);
    QTest::keyClick(form.BridgeListBox, Qt::Key_Down);
    EXPECT_EQ(g.PickCount, 1) << "no selection change at the bottom";

    // A click beside the items selects nothing and picks nothing.
    form.AirfieldListBox->clearSelection();
    QTest::mouseClick(form.AirfieldListBox->viewport(), Qt::LeftButton, {}, QPoint(10, 150));
    EXPECT_EQ(g.PickCount, 1);
}

TEST_F(RouteWindow, AWholeRouteFromTheKeyboardAlone)
{
    Show();
    ASSERT_EQ(QApplication::focusWidget(), form.FromEdit);
    auto press = [](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
    };
    press(Qt::Key_Tab);  // To
    press(Qt::Key_Tab);  // the airfield list
    ASSERT_EQ(QApplication::focusWidget(), form.AirfieldListBox);
    press(Qt::Key_Down);  // Florennes: From
    press(Qt::Key_Down);  // Mendig: To
    EXPECT_TRUE(form.ComputeButton->isEnabled());
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), form.ComputeButton);
    press(Qt::Key_Space);
    EXPECT_EQ(Results(), (QStringList{"45", "1.41", "0.88", "0 hr. 0 min. 13 sec.", "13"}));
}

TEST_F(RouteWindow, TownsArePickedByPositionWithTheFilesName)
{
    Show();
    ClickItem(form.CityListBox, 0);  // "Givet" item, file record 0 is Givet (0, 0)
    ClickItem(form.CityListBox, 30);  // "Koln" item, the file has only three towns
    EXPECT_EQ(Route(), (QStringList{"Givet", "0", "0", "", "0", "0"}));
}

TEST_F(RouteWindow, FillingAListFromCodeMakesNoPick)
{
    form.AirfieldListBox->addItem("Extra");
    form.AirfieldListBox->setCurrentRow(0);
    EXPECT_EQ(g.PickCount, 0);
    EXPECT_EQ(form.FromEdit->text(), "");
}

TEST_F(RouteWindow, StatesOfARoute)
{
    Show();
    ModalAnswerer answer;
    // From chosen: Compute does nothing.
    form.PickEndpoint(100000, 100000, "A");
    form.ComputeButtonClick();
    EXPECT_EQ(Results(), (QStringList{"", "0", "0", "", "0"}));

    // Ready, then Computed.
    form.PickEndpoint(103000, 104000, "B");
    QTest::mouseClick(form.ComputeButton, Qt::LeftButton);
    EXPECT_EQ(Results(), (QStringList{"37", "5.00", "3.11", "0 hr. 0 min. 45 sec.", "45"}));
    EXPECT_EQ(form.Compass1->Heading(), 37);
    EXPECT_FALSE(g.RouteReady);
    EXPECT_TRUE(form.ComputeButton->isEnabled());

    // Computed: a typed To changes distance and time, not the heading.
    Type(form.ToXEdit, "160000");
    Type(form.ToZEdit, "180000");
    form.ComputeButtonClick();
    EXPECT_EQ(Results(), (QStringList{"37", "100.00", "62.14", "0 hr. 14 min. 55 sec.", "895"}));

    // A third pick starts a new pair; the To fields keep the last To.
    form.PickEndpoint(5, 6, "C");
    EXPECT_EQ(Route(), (QStringList{"C", "5", "6", "B", "160000", "180000"}));
    EXPECT_TRUE(form.ComputeButton->isEnabled());
    form.ComputeButtonClick();
    EXPECT_EQ(Results()[1], "100.00") << "Compute does nothing while a pair is half made";

    // Both ends at one place: the error, and nothing else changes, every time.
    form.PickEndpoint(5, 6, "C again");
    for (int i = 0; i < 2; ++i) {
        form.ComputeButtonClick();
        EXPECT_EQ(answer.seen().size(), i + 1);
        EXPECT_EQ(answer.seen().back().text, "Invalid floating point operation.");
        EXPECT_EQ(answer.seen().back().title, "Talvane");
        EXPECT_EQ(Results(), (QStringList{"37", "100.00", "62.14", "0 hr. 14 min. 55 sec.", "895"}));
        EXPECT_TRUE(g.RouteReady);
    }

    // Clear: route and heading gone, results and list selections stay.
    ClickItem(form.AirfieldListBox, 1);
    form.ClearButtonClick();
    EXPECT_EQ(Route(), (QStringList{"", "", "", "", "", ""}));
    EXPECT_EQ(Results(), (QStringList{"", "100.00", "62.14", "0 hr. 14 min. 55 sec.", "895"}));
    EXPECT_EQ(form.Compass1->Heading(), 0);
    EXPECT_FALSE(form.ComputeButton->isEnabled());
    EXPECT_EQ(g.PickCount, 0);
    EXPECT_FALSE(g.RouteReady);
    EXPECT_EQ(g.FromPosX, 0);
    EXPECT_EQ(g.ToPosZ, 0);
    EXPECT_EQ(form.AirfieldListBox->currentRow(), 1);
    EXPECT_TRUE(form.AirfieldListBox->item(1)->isSelected());
}

TEST_F(RouteWindow, EveryWorkedHeadingShowsInTheWindow)
{
    for (const Heading& r : kHeadings) {
        form.PickEndpoint(int32_t(kCentreX), int32_t(kCentreZ), "From");
        form.PickEndpoint(int32_t(r.toX), int32_t(r.toZ), "To");
        form.ComputeButtonClick();
        EXPECT_EQ(form.HeadingLabel->text(), QString::number(r.degrees)) << r.toX << "," << r.toZ;
        EXPECT_EQ(form.Compass1->Heading(), r.degrees);
    }
}

TEST_F(RouteWindow, EveryWorkedFlightTimeShowsInTheWindowWithThePointAndTheComma)
{
    const QLocale before;
    for (const QLocale& locale : {QLocale(QLocale::C), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        const QString sep = locale.decimalPoint();
        for (const Flight& r : kFlights) {
            // A route of no length has no heading: the window stops at its error.
            if (r.fromX == r.toX && r.fromZ == r.toZ)
                continue;
            form.PickEndpoint(int32_t(r.fromX), int32_t(r.fromZ), "From");
            form.PickEndpoint(int32_t(r.toX), int32_t(r.toZ), "To");
            form.ComputeButtonClick();
            EXPECT_EQ(form.KilometerEdit->text(), QString(r.kilometres).replace(".", sep));
            EXPECT_EQ(form.MilesEdit->text(), QString(r.miles).replace(".", sep));
            EXPECT_EQ(form.MPHEdit->text(), r.time);
            EXPECT_EQ(form.KormundTimeEdit->text(), r.totalSeconds);
        }
    }
    QLocale::setDefault(before);
}

TEST_F(RouteWindow, TypedPositionsAreCheckedWhenTheFieldIsLeft)
{
    Show();
    form.PickEndpoint(1, 2, "A");
    form.PickEndpoint(3, 4, "B");
    ModalAnswerer answer;

    Type(form.FromXEdit, "12345");
    EXPECT_EQ(g.FromPosX, 12345);
    Type(form.FromZEdit, "007");
    EXPECT_EQ(g.FromPosZ, 7);
    EXPECT_EQ(form.FromZEdit->text(), "007");
    Type(form.ToXEdit, "2147483647");
    EXPECT_EQ(g.ToPosX, 2147483647);
    Type(form.ToZEdit, "0");
    EXPECT_EQ(g.ToPosZ, 0);
    EXPECT_TRUE(answer.seen().isEmpty());

    for (const char* bad : {"-500", "+500", "1 000", "1.5", "12a"}) {
        Type(form.FromXEdit, bad);
        ASSERT_FALSE(answer.seen().isEmpty()) << bad;
        EXPECT_EQ(answer.seen().back().title, "Error");
        EXPECT_EQ(answer.seen().back().text, "Invalid Numerical Format");
        EXPECT_EQ(answer.seen().back().icon, QMessageBox::Critical);
        EXPECT_EQ(answer.seen().back().buttons, QStringList{"OK"});
        EXPECT_EQ(form.FromXEdit->text(), "") << bad;
        EXPECT_EQ(g.FromPosX, 12345) << bad;
    }
    const auto boxes = answer.seen().size();

    Type(form.ToXEdit, "2147483648");
    ASSERT_EQ(answer.seen().size(), boxes + 1);
    EXPECT_EQ(answer.seen().back().title, "Talvane");
    EXPECT_EQ(answer.seen().back().text, "'2147483648' is not a valid integer value.");
    EXPECT_EQ(form.ToXEdit->text(), "2147483648");
    EXPECT_EQ(g.ToPosX, 2147483647);

    // An emptied field changes nothing; typing never touches the pick state.
    Type(form.ToZEdit, "");
    EXPECT_EQ(g.ToPosZ, 0);
    EXPECT_EQ(g.PickCount, 0);
    EXPECT_TRUE(g.RouteReady);
    EXPECT_TRUE(form.ComputeButton->isEnabled());
    EXPECT_EQ(form.FromEdit->text(), "A");
    EXPECT_EQ(form.ToEdit->text(), "B");
}

TEST_F(RouteWindow, ANegativePickedPositionFailsTheCheckWhenItsFieldIsLeft)
{
    Show();
    ModalAnswerer answer;
    ClickItem(form.BridgeListBox, 1);  // Namur at (-500, 2000)
    form.FromXEdit->setFocus();
    QTest::keyClick(form.FromXEdit, Qt::Key_Tab);
    ASSERT_EQ(answer.seen().size(), 1);
    EXPECT_EQ(answer.seen()[0].text, "Invalid Numerical Format");
    EXPECT_EQ(form.FromXEdit->text(), "");
    EXPECT_EQ(g.FromPosX, -500);
}

TEST_F(RouteWindow, LeavingTheWindowOrClickingAnotherControlChecksOnlyTheLatter)
{
    Show();
    ModalAnswerer answer;
    form.FromXEdit->setFocus();
    form.FromXEdit->setText("abc");
    // Another window taking the focus is not leaving the field.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(answer.seen().isEmpty());
    EXPECT_EQ(form.FromXEdit->text(), "abc");
    other.hide();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // A click on another control is.
    QTest::mouseClick(form.ClearButton, Qt::LeftButton);
    ASSERT_EQ(answer.seen().size(), 1);
    EXPECT_EQ(answer.seen()[0].text, "Invalid Numerical Format");
}

TEST_F(RouteWindow, AfterACutShortStartComputeShowsZeros)
{
    g.PickCount = 0;
    g.RouteReady = false;
    form.ComputeButton->setEnabled(true);
    form.ComputeButtonClick();
    EXPECT_EQ(Results(), (QStringList{"", "0.00", "0.00", "0 hr. 0 min. 0 sec.", "0"}));
}

TEST_F(RouteWindow, EnterPressesTheFocusedButton)
{
    Show();
    ClickItem(form.AirfieldListBox, 0);
    ClickItem(form.AirfieldListBox, 1);
    form.ComputeButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.ComputeButton, Qt::Key_Return);
    EXPECT_EQ(Results(), (QStringList{"45", "1.41", "0.88", "0 hr. 0 min. 13 sec.", "13"}));
    form.ClearButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.ClearButton, Qt::Key_Enter);
    EXPECT_EQ(form.FromEdit->text(), "");
    EXPECT_FALSE(form.ComputeButton->isEnabled());
}

// A click on a list item first moves the focus, which makes a position field
// check its text; its box takes the input while the button comes up. The
// click still ends as one pick of the item it highlighted.
TEST_F(RouteWindow, AListClickThatABoxInterruptsStillPicksOnce)
{
    Show();
    ModalAnswerer answer;
    form.FromXEdit->setFocus(Qt::TabFocusReason);
    form.FromXEdit->setText("-500");
    QWindow* window = form.windowHandle();
    const QRect item = form.AirfieldListBox->visualItemRect(form.AirfieldListBox->item(1));
    const QPoint at = form.AirfieldListBox->viewport()->mapTo(&form, item.center());
    // Through the window, as a desktop delivers them, so the application's
    // idea of which buttons are down follows the mouse.
    answer.whileShown = [&] { QTest::mouseRelease(window, Qt::LeftButton, {}, at); };
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    ASSERT_EQ(answer.seen().size(), 1);
    EXPECT_EQ(answer.seen()[0].text, "Invalid Numerical Format");
    EXPECT_EQ(form.AirfieldListBox->currentRow(), 1);
    EXPECT_TRUE(form.AirfieldListBox->item(1)->isSelected());
    EXPECT_EQ(g.PickCount, 1);
    EXPECT_EQ(Route(), (QStringList{"Mendig", "101000", "101000", "", "", ""}));

    // Without a box in between, the pick still waits for the button to come up.
    answer.whileShown = nullptr;
    const QPoint other = form.AirfieldListBox->viewport()->mapTo(
        &form, form.AirfieldListBox->visualItemRect(form.AirfieldListBox->item(0)).center());
    QTest::mousePress(window, Qt::LeftButton, {}, other);
    EXPECT_EQ(g.PickCount, 1);
    QTest::mouseRelease(window, Qt::LeftButton, {}, other);
    EXPECT_EQ(g.PickCount, 0);
    EXPECT_EQ(form.ToEdit->text(), "Florennes");
}

// Names reach the lists and the From and To fields with every character,
// whatever encoding the editor saved the files in. The city list names its
// towns itself; a town's name shows in From and To.
TEST(PlaceNames, EveryCharacterReachesTheListsAndTheRoute)
{
    auto ascii = [](const std::string& s) { return std::u32string(s.begin(), s.end()); };
    for (const Encoding e : kEveryEncoding) {
        const bool unicode = e != Encoding::Windows1252;
        std::vector<std::u32string> airfields = {U"Liège", U"Düren"};
        std::vector<std::u32string> bridges = {U"Köln–Deutz", U"Pont d’Œuvre"};
        std::vector<std::u32string> towns = {U"Köln", U"Düren"};
        if (unicode) {
            airfields.insert(airfields.end(), {U"Łódź", U"Αθήνα"});
            bridges.push_back(U"東京湾\U0001F309");
            towns.push_back(U"Zürich-Ост");
        }
        std::u32string airfieldFile = U"Flugplätze\r\n", bridgeFile, townFile;
        for (const auto& name : airfields)
            airfieldFile += name + ascii(AirfieldGroup("", "Allied", 100000, 100000));
        for (std::size_t i = 0; i < bridges.size(); ++i)
            bridgeFile += ascii(std::to_string(i + 1)) + U"\r\n" + bridges[i] + U"\r\n1\r\n2\r\nMaas\r\n";
        for (const auto& name : towns)
            townFile += name + ascii(TownGroup("", 0, 0));
        townFile += U"XXXX\r\n";

        DataFolder folder;
        folder.Write("Airfields.txt", Encoded(airfieldFile, e));
        folder.Write("BridName.Txt", Encoded(bridgeFile, e));
        folder.Write("Towns.Txt", Encoded(townFile, e));
        Globals g;
        TForm1 form(g);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

        auto texts = [](const std::vector<std::u32string>& names) {
            QStringList out;
            for (const auto& n : names)
                out << QString::fromStdU32String(n);
            return out;
        };
        auto items = [](const QListWidget* list) {
            QStringList out;
            for (int i = 0; i < list->count(); ++i)
                out << list->item(i)->text();
            return out;
        };
        EXPECT_EQ(items(form.AirfieldListBox), texts(airfields)) << EncodingName(e);
        EXPECT_EQ(items(form.BridgeListBox), texts(bridges)) << EncodingName(e);

        auto click = [](TListBox* list, std::size_t row) {
            const QRect r = list->visualItemRect(list->item(int(row)));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        };
        auto route = [&] { return QStringList{form.FromEdit->text(), form.ToEdit->text()}; };
        const struct {
            TListBox* list;
            const std::vector<std::u32string>& names;
        } lists[] = {{form.AirfieldListBox, airfields}, {form.BridgeListBox, bridges}, {form.CityListBox, towns}};
        for (const auto& l : lists) {
            // The first name of each list From, its last To.
            click(l.list, 0);
            click(l.list, l.names.size() - 1);
            EXPECT_EQ(route(), (QStringList{QString::fromStdU32String(l.names.front()),
                                            QString::fromStdU32String(l.names.back())}))
                << EncodingName(e) << " " << l.list->objectName().toStdString();
        }
    }
}

// The city list is fixed in the program while the towns come from the file,
// and item i picks record i: every name must match the shipped file's, in
// order, or a player picking "Koln" flies to another town.
TEST_F(SampleData, CityListNamesTheFileTownsInOrder)
{
    Globals g;
    TForm1 form(g);
    ASSERT_EQ(g.CityCount, CityCapacity);
    ASSERT_EQ(form.CityListBox->count(), CityCapacity);
    for (int i = 0; i < CityCapacity; ++i)
        EXPECT_EQ(form.CityListBox->item(i)->text().toStdString(), g.Cities[std::size_t(i)].Name) << "town " << i;
}

// The route players see first, on the data that ships with the program: the
// same five figures wherever it is built (under wine too).
TEST_F(SampleData, FlorennesToKoln)
{
    Globals g;
    TForm1 form(g);
    form.show();

    auto click = [](TListBox* list, int row) {
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    };
    ASSERT_EQ(form.AirfieldListBox->item(0)->text(), "Florennes");
    ASSERT_EQ(form.CityListBox->item(30)->text(), "Koln");
    click(form.AirfieldListBox, 0);
    click(form.CityListBox, 30);
    QTest::mouseClick(form.ComputeButton, Qt::LeftButton);
    EXPECT_EQ(
        (QStringList{form.FromEdit->text(), form.ToEdit->text(), form.HeadingLabel->text(), form.KilometerEdit->text(),
                     form.MilesEdit->text(), form.MPHEdit->text(), form.KormundTimeEdit->text()}),
        (QStringList{"Florennes", "Koln", "65", "182.57", "113.45", "0 hr. 27 min. 14 sec.", "1634"}));
}

}  // namespace
