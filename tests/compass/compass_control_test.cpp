/*
 * Exercises a TCompass as a widget without painting it: the values it holds, its by-name
 * properties, its accessible text and how often it asks for a repaint. Each test builds its own
 * control, so the starting values pinned by the first test are the baseline for the others.
 * Repaint counts start from zero, and the setter table repeats the same defaults as its unchanged
 * values, so a changed default has to be carried into that table too. The accessible text is
 * filled in by the event loop, which is why tests that read it call processEvents first.
 */
#include "compass/TCompass.h"
#include "compass_test_util.h"

#include <QCoreApplication>
#include <QMetaProperty>
#include <QVariant>

#include <climits>
#include <functional>
#include <iterator>
#include <string>

namespace {

TEST(TCompassControl, NewControlHasTheDocumentedState)
{
    TCompass compass;
    EXPECT_EQ(compass.size(), QSize(184, 184));
    EXPECT_EQ(compass.Heading(), 90);
    EXPECT_EQ(compass.NeedleLength(), 82);
    EXPECT_EQ(compass.NeedleWidth(), 2);
    EXPECT_EQ(compass.Color(), QColor(255, 255, 255));
    // Size() is the last value assigned, not the measured side, so it reads 0 while the widget is
    // already 184 px square.
    EXPECT_EQ(compass.Size(), 0);
    EXPECT_EQ(compass.OuterCircleWidth(), 2);
    EXPECT_EQ(compass.CenterCircleWidth(), 23);
    EXPECT_EQ(compass.CenterCircleColor(), QColor(0, 0, 0));
    EXPECT_EQ(compass.NeedleColor(), QColor(0, 0, 0));
    // Construction must leave the counter at zero, because the other tests compare it with
    // absolute numbers.
    EXPECT_EQ(compass.repaintRequests(), 0);

    // Whatever lies beneath must show through and receive the clicks.
    EXPECT_FALSE(compass.autoFillBackground());
    EXPECT_FALSE(compass.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(compass.testAttribute(Qt::WA_NoSystemBackground));
    EXPECT_TRUE(compass.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(compass.focusPolicy(), Qt::NoFocus);

    // Named once the event loop runs, so as not to hold up the first show.
    EXPECT_TRUE(compass.accessibleName().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(compass.accessibleName(), QStringLiteral("Compass"));
    EXPECT_EQ(compass.accessibleDescription(), QStringLiteral("Heading 90 degrees"));
}

TEST(TCompassControl, PropertiesAreReachableByNameThroughTheSetters)
{
    // Layout code sets these by name; a WRITE bound to the wrong setter or a
    // misspelt name would only show up at run time.
    TCompass compass;
    const QMetaObject* meta = compass.metaObject();
    // The order matters as well as the spelling: it has to follow the order in which the class
    // declares its properties.
    const char* const names[] = {"Heading",          "NeedleLength",      "NeedleWidth",       "Color",      "Size",
                                 "OuterCircleWidth", "CenterCircleWidth", "CenterCircleColor", "NeedleColor"};
    // propertyOffset() skips what is inherited from QWidget, so index 0 is the first property
    // TCompass declares itself.
    for (int i = 0; i < int(std::size(names)); ++i)
        EXPECT_STREQ(meta->property(meta->propertyOffset() + i).name(), names[i]);

    const QColor grey(119, 119, 119);
    // setProperty returns false for a name that is not declared, since Qt then only adds a dynamic
    // property, so ASSERT_TRUE catches a misspelling here. Every value below differs from the new
    // control's.
    ASSERT_TRUE(compass.setProperty("Heading", 45));
    ASSERT_TRUE(compass.setProperty("NeedleLength", 95));
    ASSERT_TRUE(compass.setProperty("NeedleWidth", 4));
    ASSERT_TRUE(compass.setProperty("Color", QColor(69, 69, 69)));
    ASSERT_TRUE(compass.setProperty("Size", 150));
    ASSERT_TRUE(compass.setProperty("OuterCircleWidth", 3));
    ASSERT_TRUE(compass.setProperty("CenterCircleWidth", 39));
    ASSERT_TRUE(compass.setProperty("CenterCircleColor", grey));
    ASSERT_TRUE(compass.setProperty("NeedleColor", QColor(Qt::white)));
    EXPECT_EQ(compass.Heading(), 45);
    EXPECT_EQ(compass.NeedleLength(), 95);
    EXPECT_EQ(compass.NeedleWidth(), 4);
    EXPECT_EQ(compass.Color(), QColor(69, 69, 69));
    EXPECT_EQ(compass.Size(), 150);
    EXPECT_EQ(compass.OuterCircleWidth(), 3);
    EXPECT_EQ(compass.CenterCircleWidth(), 39);
    EXPECT_EQ(compass.CenterCircleColor(), grey);
    EXPECT_EQ(compass.NeedleColor(), QColor(Qt::white));
    EXPECT_EQ(compass.property("Heading").toInt(), 45);
    // Nine properties, each changed once from its default, give nine requests; a test value equal
    // to a default would lower the count.
    EXPECT_EQ(compass.repaintRequests(), 9);
}

// One setter, a value equal to the new control's and one that differs.
struct SetterCase {
    const char* name;
    // With differ false this assigns the default that a new control holds, with differ true some
    // other value.
    std::function<void(TCompass&, bool differ)> assign;
    int requestsWhenSame;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SetterCase; failures then show the case name instead of raw bytes.
void PrintTo(const SetterCase& c, std::ostream* os) { *os << c.name; }

class TCompassRepaintTest : public ::testing::TestWithParam<SetterCase> {};

TEST_P(TCompassRepaintTest, SameValueAsksForNothingExceptHeading)
{
    TCompass compass;
    GetParam().assign(compass, false);
    EXPECT_EQ(compass.repaintRequests(), GetParam().requestsWhenSame);
    // The second assignment shows that the first left no trace: Heading goes from 1 request to 2,
    // the others stay at 0.
    GetParam().assign(compass, false);
    EXPECT_EQ(compass.repaintRequests(), 2 * GetParam().requestsWhenSame);
}

TEST_P(TCompassRepaintTest, NewValueAsksForOneRepaint)
{
    TCompass compass;
    GetParam().assign(compass, true);
    // For Size this also means that resizing and repainting together count as a single request.
    EXPECT_EQ(compass.repaintRequests(), 1);
}

// The last argument builds the test names, so each case name must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Compass, TCompassRepaintTest,
    ::testing::Values(
        // Heading is repainted on every assignment, unchanged or not.
        SetterCase{"Heading", [](TCompass& c, bool d) { c.setHeading(d ? 45 : 90); }, 1},
        SetterCase{"NeedleLength", [](TCompass& c, bool d) { c.setNeedleLength(d ? 95 : 82); }, 0},
        SetterCase{"NeedleWidth", [](TCompass& c, bool d) { c.setNeedleWidth(d ? 4 : 2); }, 0},
        SetterCase{"Color", [](TCompass& c, bool d) { c.setColor(d ? QColor(69, 69, 69) : QColor(Qt::white)); }, 0},
        SetterCase{"Size", [](TCompass& c, bool d) { c.setSize(d ? 200 : 0); }, 0},
        SetterCase{"OuterCircleWidth", [](TCompass& c, bool d) { c.setOuterCircleWidth(d ? 3 : 2); }, 0},
        SetterCase{"CenterCircleWidth", [](TCompass& c, bool d) { c.setCenterCircleWidth(d ? 39 : 23); }, 0},
        SetterCase{"CenterCircleColor",
                   [](TCompass& c, bool d) { c.setCenterCircleColor(d ? QColor(119, 119, 119) : QColor(Qt::black)); },
                   0},
        SetterCase{"NeedleColor",
                   [](TCompass& c, bool d) { c.setNeedleColor(d ? QColor(Qt::white) : QColor(Qt::black)); }, 0}),
    [](const ::testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

TEST(TCompassControl, HeadingIsKeptAsGivenAndDescribed)
{
    TCompass compass;
    QCoreApplication::processEvents();
    // No events are processed inside the loop, so setHeading has to update the description at
    // once. The heading is not reduced to one turn: 450 stays 450 and is described as such.
    for (int heading : {45, 450, -30, 0, INT_MIN, INT_MAX}) {
        compass.setHeading(heading);
        EXPECT_EQ(compass.Heading(), heading);
        EXPECT_EQ(compass.accessibleDescription(), QStringLiteral("Heading %1 degrees").arg(heading));
    }
}

TEST(TCompassControl, SizeSetsBothSidesOnlyWhenItChanges)
{
    TCompass compass;
    // Unequal sides make any later squaring visible.
    compass.resize(150, 170);

    // 0 is what a new control already holds, so the odd size stays.
    compass.setSize(0);
    EXPECT_EQ(compass.size(), QSize(150, 170));
    EXPECT_EQ(compass.repaintRequests(), 0);

    compass.setSize(200);
    EXPECT_EQ(compass.size(), QSize(200, 200));
    EXPECT_EQ(compass.Size(), 200);
    EXPECT_EQ(compass.repaintRequests(), 1);

    // Resizing by other means is not seen by Size, so assigning the same
    // value again does not bring the square back.
    compass.resize(120, 130);
    EXPECT_EQ(compass.Size(), 200);
    compass.setSize(200);
    EXPECT_EQ(compass.size(), QSize(120, 130));
    EXPECT_EQ(compass.repaintRequests(), 1);

    // A value other than the stored 200 takes effect again and replaces the 120 by 130 left by
    // resize().
    compass.setSize(90);
    EXPECT_EQ(compass.size(), QSize(90, 90));
    EXPECT_EQ(compass.repaintRequests(), 2);
}

TEST(TCompassControl, ExtremeValuesAreStoredUnchanged)
{
    TCompass compass;
    compass.setNeedleLength(INT_MIN);
    compass.setNeedleWidth(-5);
    compass.setOuterCircleWidth(INT_MAX);
    compass.setCenterCircleWidth(INT_MIN);
    // Here the two sizes part: Size() keeps -10 while the widget itself is clamped to empty.
    compass.setSize(-10);
    EXPECT_EQ(compass.NeedleLength(), INT_MIN);
    EXPECT_EQ(compass.NeedleWidth(), -5);
    EXPECT_EQ(compass.OuterCircleWidth(), INT_MAX);
    EXPECT_EQ(compass.CenterCircleWidth(), INT_MIN);
    EXPECT_EQ(compass.Size(), -10);
    EXPECT_EQ(compass.size(), QSize(0, 0));  // Qt does not go below empty
}

}  // namespace
