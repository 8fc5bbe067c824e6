/*
 * Builds the main window on sample place files and checks its layout, its tab order, what its
 * constructor leaves in the controls and in Globals, and how it closes and takes focus. Each test
 * creates a DataFolder, then a Globals, then a TForm1, because the constructor does the loading:
 * it takes DataDir from the folder and writes counts and flags into the Globals. The reverse order
 * of destruction lets the form go before the Globals and folder it was built on. Files are
 * therefore removed or spoilt, and Globals preset, before the form exists; the checks then read
 * the widgets and the same Globals.
 */
#include "app/TForm1.h"
#include "app/TListBox.h"
#include "compass/TCompass.h"
#include "support/DataFolder.h"
#include "support/Modal.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives the row texts from top to bottom, so one comparison covers count, order and wording. A
// list without rows gives an empty QStringList.
QStringList Items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

TEST(MainWindow, LayoutAsDrawn)
{
    DataFolder folder;
    Globals g;
    // Must be read before the form is built, or the comparison at the end could not show that the
    // constructor changed the application's font.
    const QFont applicationFont = QApplication::font();
    TForm1 form(g);
    EXPECT_EQ(form.objectName(), "Form1");
    EXPECT_EQ(form.windowTitle(), "Talvane");
    EXPECT_EQ(form.size(), QSize(771, 608));
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(192, 192, 192));

    const struct {
        const char* name;
        const char* kind;
        // Braces give x, y, width and height within the form: Compass1 at {63, 63, 184, 184}
        // covers pixels 63 to 246 both ways.
        QRect rect;
        // Null means the text is not compared, while "" demands an empty text, as for FromEdit.
        const char* text;
    } controls[] = {
        {"Compass1", "TCompass", {63, 63, 184, 184}, nullptr},
        {"Label1", "QLabel", {352, 16, 64, 13}, "Airfields"},
        {"Label3", "QLabel", {501, 16, 54, 13}, "Bridges"},
        {"HeadingLabel", "QLabel", {183, 400, 48, 21}, ""},
        {"ComputeButton", "QPushButton", {69, 312, 75, 25}, "Compute"},
        {"FromEdit", "QLineEdit", {7, 399, 119, 21}, ""},
        {"ToEdit", "QLineEdit", {8, 444, 121, 21}, ""},
        {"AirfieldListBox", "TListBox", {328, 32, 121, 177}, nullptr},
        {"BridgeListBox", "TListBox", {465, 32, 121, 489}, nullptr},
        {"CloseButton", "QPushButton", {352, 560, 75, 25}, "&Close"},
        {"FromXEdit", "QLineEdit", {328, 246, 121, 21}, ""},
        {"FromZEdit", "QLineEdit", {328, 291, 121, 21}, ""},
        {"ToXEdit", "QLineEdit", {328, 337, 121, 21}, ""},
        {"ToZEdit", "QLineEdit", {328, 380, 121, 21}, ""},
        {"ClearButton", "QPushButton", {170, 312, 75, 25}, "Clear"},
        {"CityListBox", "TListBox", {605, 32, 148, 500}, nullptr},
        {"MPHEdit", "QLineEdit", {8, 498, 208, 21}, ""},
        {"KormundTimeEdit", "QLineEdit", {8, 543, 114, 21}, "0"},
        {"MilesEdit", "QLineEdit", {328, 444, 121, 21}, "0"},
        {"KilometerEdit", "QLineEdit", {328, 499, 121, 21}, "0"},
        {"Button1", "QPushButton", {99, 344, 118, 25}, "Select From Map"},
    };
    for (const auto& c : controls) {
        auto* w = form.findChild<QWidget*>(QString::fromLatin1(c.name));
        // Stops the test here, since the next checks dereference the pointer.
        ASSERT_TRUE(w) << c.name;
        EXPECT_STREQ(w->metaObject()->className(), c.kind) << c.name;
        EXPECT_EQ(w->geometry(), c.rect) << c.name;
        if (!c.text)
            continue;
        // Stays empty if no cast matches, so a control of another kind fails wherever a text is
        // expected. Button texts keep their ampersand, hence "&Close".
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        else if (auto* b = qobject_cast<QPushButton*>(w))
            text = b->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            text = e->text();
        EXPECT_EQ(text, c.text) << c.name;
    }

    // Self-sizing labels keep their corner; no label's text is cut.
    const struct {
        const char* name;
        // Only the corner is fixed here, as the width depends on the font; the loops below check
        // that the size suffices and does no harm.
        QPoint at;
        const char* text;
    } labels[] = {{"Label4", {7, 384}, "From :"},
                  {"Label5", {6, 428}, "To : "},
                  {"Label6", {183, 384}, "Heading"},
                  {"Label2", {328, 232}, "From Pos X"},
                  {"Label7", {328, 277}, "From Pos Z"},
                  {"Label8", {328, 324}, "To Pos X"},
                  {"Label9", {328, 367}, "To Pos Z"},
                  {"Label10", {661, 16}, "Cities"},
                  {"Label11", {8, 484}, "Flight Time @ 250 MPH"},
                  {"Label12", {8, 528}, "Kormund Time"},
                  {"Label13", {360, 428}, "Distance"},
                  {"Label14", {294, 448}, "Miles"},
                  {"Label15", {266, 502}, "Kilometers"}};
    for (const auto& l : labels) {
        auto* w = form.findChild<QLabel*>(QString::fromLatin1(l.name));
        ASSERT_TRUE(w) << l.name;
        EXPECT_EQ(w->pos(), l.at) << l.name;
        EXPECT_EQ(w->text(), l.text) << l.name;
    }
    for (QLabel* l : form.findChildren<QLabel*>()) {
        if (l == form.Image2 || l->text().isEmpty())
            continue;
        const QFontMetrics fm(l->font());
        // Measures the whole text on one line, so a label that could wrap must still be wide
        // enough not to.
        EXPECT_GE(l->width(), fm.horizontalAdvance(l->text())) << l->objectName().toStdString();
        EXPECT_TRUE(QRect(QPoint(0, 0), form.size()).contains(l->geometry())) << l->objectName().toStdString();
    }
    // Nor does a label run into a neighbouring control.
    for (QLabel* l : form.findChildren<QLabel*>()) {
        // Empty labels stay in this check, unlike the one above: HeadingLabel starts at x 183,
        // clear of FromEdit, whose last column is 7 + 119 - 1 = 125.
        if (l == form.Image2)
            continue;
        for (QWidget* w : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w != l && w != form.Image2 && w != form.Compass1) {
                EXPECT_FALSE(l->geometry().intersects(w->geometry()))
                    << l->objectName().toStdString() << " overlaps " << w->objectName().toStdString();
            }
    }
    // Label12 starts at y 528 and KormundTimeEdit at 543, so the label may be at most 15 pixels
    // high before the overlap check fails. A second line of 11-pixel type would not fit.
    EXPECT_EQ(form.Label12->width(), 113);
    EXPECT_TRUE(form.Label12->wordWrap());

    // Every control lies inside the client area, in bold 11-pixel type.
    for (QWidget* w : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(QRect(QPoint(0, 0), form.size()).contains(w->geometry())) << w->objectName().toStdString();
        if (w != form.Image2 && w != form.Compass1) {
            EXPECT_TRUE(w->font().bold()) << w->objectName().toStdString();
            EXPECT_EQ(w->font().pixelSize(), 11) << w->objectName().toStdString();
            // Drawn in the face the program brings, not whatever the machine has.
            EXPECT_EQ(QFontInfo(w->font()).family(), "Talvane Sans") << w->objectName().toStdString();
        }
    }

    // The window's own font is the regular face; the controls are built in
    // the bold one, and building them leaves the application's font, which
    // message boxes use, as it was.
    EXPECT_FALSE(form.font().bold());
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_EQ(QApplication::font(), applicationFont);

    EXPECT_TRUE(form.FromEdit->isReadOnly());
    EXPECT_TRUE(form.ToEdit->isReadOnly());
    EXPECT_TRUE(form.MPHEdit->isReadOnly());
    EXPECT_TRUE(form.KormundTimeEdit->isReadOnly());
    EXPECT_TRUE(form.MilesEdit->isReadOnly());
    // Kilometers can be typed in, unlike Miles and the other result fields.
    EXPECT_FALSE(form.KilometerEdit->isReadOnly());
    for (QLineEdit* e : {form.FromXEdit, form.FromZEdit, form.ToXEdit, form.ToZEdit})
        EXPECT_FALSE(e->isReadOnly());
    for (TListBox* l : {form.AirfieldListBox, form.BridgeListBox, form.CityListBox}) {
        // Needs at least one row in each list, which the sample files provide; item(0) is null in
        // an empty list.
        EXPECT_EQ(l->visualItemRect(l->item(0)).height(), 13);
        EXPECT_EQ(l->selectionMode(), QAbstractItemView::SingleSelection);
    }
    EXPECT_EQ(form.Image2->geometry(), QRect(0, 0, 311, 308));
}

TEST(MainWindow, TabOrderFollowsTheLayout)
{
    DataFolder folder;
    Globals g;
    TForm1 form(g);
    // A normal start leaves Compute disabled, and the walk below steps over disabled controls.
    // Enabled, it counts as a stop, so a chain that came back to it too early would show up as a
    // mismatch.
    form.ComputeButton->setEnabled(true);
    const QWidget* order[] = {form.ComputeButton, form.FromEdit,        form.ToEdit,      form.AirfieldListBox,
                              form.BridgeListBox, form.CloseButton,     form.FromXEdit,   form.FromZEdit,
                              form.ToXEdit,       form.ToZEdit,         form.ClearButton, form.CityListBox,
                              form.MPHEdit,       form.KormundTimeEdit, form.MilesEdit,   form.KilometerEdit,
                              form.Button1};
    QWidget* w = form.ComputeButton;
    for (std::size_t i = 1; i < std::size(order); ++i) {
        // Moves on at least once, then passes over widgets that Tab would not stop at, such as
        // labels. The focus chain is circular, so the walk cannot run off its end.
        do
            w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || !w->isEnabled());
        EXPECT_EQ(w, order[i]) << i;
    }
}

TEST(MainWindow, NormalStart)
{
    DataFolder folder;
    Globals g;
    // Set to values a fresh start must not keep, so that the zero and false expected below prove
    // the constructor resets them.
    g.PickCount = 1;
    g.RouteReady = true;
    TForm1 form(g);
    EXPECT_EQ(g.DataDir, folder.str());
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(Items(form.AirfieldListBox), (QStringList{"Florennes", "Mendig"}));
    EXPECT_EQ(Items(form.BridgeListBox), (QStringList{"Dinant", "Namur", "Remagen"}));
    // Guards the item(37) lookup below, which needs all 38 rows.
    ASSERT_EQ(form.CityListBox->count(), 38);
    EXPECT_EQ(form.CityListBox->item(0)->text(), "Givet");
    EXPECT_EQ(form.CityListBox->item(22)->text(), "Baraque De Fraiture");
    EXPECT_EQ(form.CityListBox->item(37)->text(), "Koblenz");
    for (TListBox* l : {form.AirfieldListBox, form.BridgeListBox, form.CityListBox})
        EXPECT_TRUE(l->selectedItems().isEmpty());
    EXPECT_EQ(g.PickCount, 0);
    EXPECT_FALSE(g.RouteReady);
    EXPECT_FALSE(form.ComputeButton->isEnabled());
    EXPECT_EQ(form.Compass1->Heading(), 0);
    EXPECT_EQ(form.KormundTimeEdit->text(), "0");
    EXPECT_EQ(form.MilesEdit->text(), "0");
    EXPECT_EQ(form.KilometerEdit->text(), "0");
    EXPECT_EQ(form.MPHEdit->text(), "");
    EXPECT_EQ(form.HeadingLabel->text(), "");
}

TEST(MainWindow, AFailingFileShowsOneBoxAndLeavesTheListsEmpty)
{
    const struct {
        const char* file;  // removed or spoilt
        bool spoil;
        const char* message;
        // The counts show the loading order: bridges, airfields, then cities. Without
        // Airfields.txt the 3 bridges are already in and nothing after them is; without Towns.Txt
        // the 2 airfields are in as well.
        int bridges, airfields, cities;  // what the tables keep
    } cases[] = {
        {"BridName.Txt", false, "File not found.", 0, 0, 0},
        {"Airfields.txt", false, "File not found.", 3, 0, 0},
        {"Towns.Txt", false, "File not found.", 3, 2, 0},
        {"Airfields.txt", true, "Invalid numeric input.", 3, 0, 0},
    };
    for (const auto& c : cases) {
        // A new folder for each case brings back the file that the previous case removed or
        // spoilt.
        DataFolder folder;
        if (c.spoil)
            folder.Write(c.file, "head\r\nAsch\r\nAllied\r\n12km\r\n0\r\n");
        else
            folder.Remove(c.file);
        // Must exist before the form, whose constructor opens the modal box and would otherwise
        // wait for a user. Being new in each case, it has seen only this case's boxes.
        ModalAnswerer answer;
        Globals g;
        TForm1 form(g);
        // Exactly one box: the first failure ends the loading. The assertion also guards the
        // seen()[0] lookups.
        ASSERT_EQ(answer.seen().size(), 1) << c.file;
        EXPECT_EQ(answer.seen()[0].title, "Talvane");
        EXPECT_EQ(answer.seen()[0].text, c.message);
        EXPECT_EQ(answer.seen()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(g.BridgeCount, c.bridges) << c.file;
        EXPECT_EQ(g.AirfieldCount, c.airfields) << c.file;
        EXPECT_EQ(g.CityCount, c.cities) << c.file;
        // Empty even where the table holds 2 airfields, as when Towns.Txt is missing: rows appear
        // only once all three files are read.
        EXPECT_EQ(form.AirfieldListBox->count(), 0);
        EXPECT_EQ(form.BridgeListBox->count(), 0);
        // The city rows do not depend on the city table, which is empty in all four cases.
        EXPECT_EQ(form.CityListBox->count(), 38);
        // Compute enabled and the compass at 330 are the state before the start's last steps; a
        // normal start ends with the button disabled and the heading at 0.
        EXPECT_TRUE(form.ComputeButton->isEnabled());
        EXPECT_EQ(form.Compass1->Heading(), 330);
        EXPECT_EQ(g.DataDir, folder.str());
    }
}

TEST(MainWindow, CloseByButtonAndAccessKey)
{
    DataFolder folder;
    Globals g;
    TForm1 form(g);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    // The simulated mouse click is delivered before mouseClick returns, so no wait is needed here,
    // unlike for the access key.
    EXPECT_FALSE(form.isVisible());

    // Closing only hides the form, which lives on the stack, so the same object can be shown
    // again.
    form.show();
    form.activateWindow();
    // Access keys work only in the active window, so being exposed is not enough here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier);
    // An access key presses the button visibly first, so the click comes a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 2000));
}

TEST(MainWindow, FirstFocusLandsInTheFromField)
{
    DataFolder folder;
    Globals g;
    TForm1 form(g);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Compute comes first in the tab order but is disabled after a normal start, so the next stop,
    // FromEdit, gets the focus. The wait above matters because focusWidget() is null while no
    // window of the program is active.
    EXPECT_EQ(QApplication::focusWidget(), form.FromEdit);
}

}  // namespace
