#include "app/TForm1.h"
#include "app/TListBox.h"
#include "compass/TCompass.h"
#include "support/DataFolder.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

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

}  // namespace
