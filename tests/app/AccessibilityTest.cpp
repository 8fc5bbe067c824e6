#include "app/Program.h"
#include "app/TForm1.h"
#include "app/TListBox.h"
#include "compass/TCompass.h"
#include "support/DataFolder.h"
#include "support/Modal.h"
#include "support/SampleData.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QString Text(QWidget* w, QAccessible::Text t)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(t) : QStringLiteral("<no interface>");
}

TEST(Accessibility, EveryControlHasTheNameOfItsLabel)
{
    DataFolder folder;
    Globals g;
    TForm1 form(g);
    const struct {
        QWidget* w;
        const char* name;
        QAccessible::Role role;
    } controls[] = {
        {form.FromEdit, "From", QAccessible::EditableText},
        {form.ToEdit, "To", QAccessible::EditableText},
        {form.FromXEdit, "From Pos X", QAccessible::EditableText},
        {form.FromZEdit, "From Pos Z", QAccessible::EditableText},
        {form.ToXEdit, "To Pos X", QAccessible::EditableText},
        {form.ToZEdit, "To Pos Z", QAccessible::EditableText},
        {form.MPHEdit, "Flight Time @ 250 MPH", QAccessible::EditableText},
        {form.KormundTimeEdit, "Kormund Time", QAccessible::EditableText},
        {form.MilesEdit, "Miles", QAccessible::EditableText},
        {form.KilometerEdit, "Kilometers", QAccessible::EditableText},
        {form.AirfieldListBox, "Airfields", QAccessible::List},
        {form.BridgeListBox, "Bridges", QAccessible::List},
        {form.CityListBox, "Cities", QAccessible::List},
        {form.ComputeButton, "Compute", QAccessible::Button},
        {form.ClearButton, "Clear", QAccessible::Button},
        {form.CloseButton, "Close", QAccessible::Button},
        {form.Button1, "Select From Map", QAccessible::Button},
        {form.Image2, "", QAccessible::Graphic},
    };
    for (const auto& c : controls) {
        EXPECT_EQ(Text(c.w, QAccessible::Name), c.name) << c.w->objectName().toStdString();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(c.w)->role(), c.role) << c.name;
    }
    EXPECT_EQ(Text(form.CloseButton, QAccessible::Accelerator), "Alt+C");
}

TEST(Accessibility, TheHeadingIsReadOut)
{
    DataFolder folder;
    Globals g;
    TForm1 form(g);
    QCoreApplication::processEvents();  // names are given once the event loop runs
    EXPECT_EQ(Text(form.Compass1, QAccessible::Description), "Heading 0 degrees");
    form.PickEndpoint(100000, 100000, "A");
    form.PickEndpoint(101000, 101000, "B");
    form.ComputeButtonClick();
    EXPECT_EQ(Text(form.Compass1, QAccessible::Description), "Heading 45 degrees");
    // The heading label reads its value and is labelled by "Heading".
    EXPECT_EQ(Text(form.HeadingLabel, QAccessible::Name), "45");
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(form.HeadingLabel);
    const auto relations = label->relations(QAccessible::Label);
    ASSERT_EQ(relations.size(), 1);
    EXPECT_EQ(relations[0].first->text(QAccessible::Name), "Heading");
}

// A list driven as an assistive tool drives it (voice control, switch
// access, a script over AT-SPI): through the accessibility interface only.
class AccessiblePicks : public SampleData {
protected:
    void SetUp() override
    {
        SampleData::SetUp();
        // A plain map, so that the map window starts without a box.
        QImage picture(1149, 741, QImage::Format_RGB32);
        picture.fill(qRgb(40, 120, 40));
        ASSERT_TRUE(picture.save(QStringLiteral("ColorMap.bmp"), "BMP"));
        program_ = std::make_unique<Program>();
        program_->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    }

    TForm1& form() { return program_->form1(); }
    static QAccessibleInterface* List(TListBox* list) { return QAccessible::queryAccessibleInterface(list); }
    QStringList Route() { return {form().FromEdit->text(), form().ToEdit->text()}; }

    // Florennes, then Koln, picked by pick; then Compute, pressed by its
    // own action, gives the route's figures.
    void PicksTheRoute(const std::function<void(QAccessibleInterface* list, int row)>& pick)
    {
        ASSERT_EQ(List(form().AirfieldListBox)->child(0)->text(QAccessible::Name), "Florennes");
        ASSERT_EQ(List(form().CityListBox)->child(30)->text(QAccessible::Name), "Koln");
        pick(List(form().AirfieldListBox), 0);
        EXPECT_EQ(Route(), (QStringList{"Florennes", ""}));
        EXPECT_FALSE(form().ComputeButton->isEnabled());
        pick(List(form().CityListBox), 30);
        EXPECT_EQ(Route(), (QStringList{"Florennes", "Koln"}));
        ASSERT_TRUE(form().ComputeButton->isEnabled());
        EXPECT_TRUE(List(form().CityListBox)->child(30)->state().selected);
        QAccessible::queryAccessibleInterface(form().ComputeButton)
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        // The press action animates a click, which lands a moment later.
        QTest::qWaitFor([this] { return !form().HeadingLabel->text().isEmpty(); }, 2000);
        EXPECT_EQ((QStringList{form().HeadingLabel->text(), form().KilometerEdit->text(), form().MilesEdit->text(),
                               form().MPHEdit->text(), form().KormundTimeEdit->text()}),
                  (QStringList{"65", "182.57", "113.45", "0 hr. 27 min. 14 sec.", "1634"}));
        for (const SeenBox& box : answer_.seen())
            ADD_FAILURE() << "a box: " << box.text.toStdString();
    }

    // What the program and code select is highlighted and picks nothing.
    void CodeSelectionsAreNoPicks()
    {
        EXPECT_EQ(Route(), (QStringList{"", ""}));
        form().AirfieldListBox->setCurrentRow(1);
        form().BridgeListBox->item(2)->setSelected(true);
        form().CityListBox->setCurrentRow(4, QItemSelectionModel::ClearAndSelect);
        EXPECT_EQ(Route(), (QStringList{"", ""}));
        EXPECT_EQ(program_->globals().PickCount, 0);
        EXPECT_FALSE(form().ComputeButton->isEnabled());
    }

    ModalAnswerer answer_;
    std::unique_ptr<Program> program_;
};

TEST_F(AccessiblePicks, TheRowsToggleActionPicksAsAClickDoes)
{
    auto toggle = [](QAccessibleInterface* list, int row) {
        QAccessibleActionInterface* action = list->child(row)->actionInterface();
        ASSERT_TRUE(action);
        ASSERT_TRUE(action->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        action->doAction(QAccessibleActionInterface::toggleAction());
    };
    CodeSelectionsAreNoPicks();
    PicksTheRoute(toggle);

    // Clear leaves Koln selected and picks nothing; toggling the selected
    // row picks it again, as a click on it does, and keeps it selected.
    QTest::mouseClick(form().ClearButton, Qt::LeftButton);
    CodeSelectionsAreNoPicks();
    toggle(List(form().CityListBox), 4);
    toggle(List(form().CityListBox), 4);
    EXPECT_EQ(Route(), (QStringList{form().CityListBox->item(4)->text(), form().CityListBox->item(4)->text()}));
    EXPECT_TRUE(List(form().CityListBox)->child(4)->state().selected);
}

// The accessibility selection interface is Qt 6.5's (QAccessibleSelectionInterface);
// a build on an older Qt offers the rows' Toggle alone, as its Qt does.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
TEST_F(AccessiblePicks, TheListsSelectionInterfacePicks)
{
    CodeSelectionsAreNoPicks();
    PicksTheRoute([](QAccessibleInterface* list, int row) {
        ASSERT_TRUE(list->selectionInterface());
        EXPECT_TRUE(list->selectionInterface()->select(list->child(row)));
    });
    // A user cannot leave a list with nothing selected.
    QAccessibleSelectionInterface* cities = List(form().CityListBox)->selectionInterface();
    EXPECT_FALSE(cities->clear());
    EXPECT_FALSE(cities->unselect(List(form().CityListBox)->child(30)));
    EXPECT_EQ(cities->selectedItemCount(), 1);
}
#endif

}  // namespace
