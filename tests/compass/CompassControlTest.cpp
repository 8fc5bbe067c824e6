/*
 * Checks how TCompass behaves as a widget: its starting values, access to its properties by name,
 * how often a change repaints it, and which values its setters keep. The repaint tests go through
 * ShownCompass, which puts the control in a real window, filters its events and counts the paints
 * a change brings. The other tests use a bare TCompass that is never shown. A table of SetterCase
 * rows feeds two parameterized tests, one assigning the default again and one assigning something
 * else.
 */
#include "CompassTestUtil.h"
#include "compass/TCompass.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaProperty>
#include <QTest>
#include <QVariant>

#include <climits>
#include <functional>
#include <iterator>
#include <string>

namespace {

// A compass on screen, and how many times Qt paints it again after a change:
// what a user would see redrawn, however the control asks for it.
class ShownCompass : public QObject {
public:
    ShownCompass()
    {
        window_.resize(250, 250);
        // Created before the window is shown, because showing a parent also shows the children it
        // already has; a child added later would need its own show().
        compass = new TCompass(&window_);
        window_.show();
        // EXPECT and not ASSERT: the ASSERT macros return from the enclosing function, which a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
        QCoreApplication::processEvents();
        // Installed only once the first paints have been delivered, so they are not mistaken for
        // the result of a change.
        compass->installEventFilter(this);
    }

    // Counts paint events delivered, not requests: Qt merges several update() calls made within
    // one change into a single paint. The counter is cleared before the change runs, so a paint
    // made synchronously inside it counts too.
    int PaintsAfter(const std::function<void()>& change)
    {
        paints_ = 0;
        change();
        QCoreApplication::processEvents();
        return paints_;
    }

    TCompass* compass;

protected:
    // Sees the events of the compass alone, as the filter is installed on nothing else; paints of
    // the window around it are not counted.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints_;
        // False passes the event on, so the control still paints itself; true would swallow it.
        return false;
    }

private:
    // Parent of the compass and so its owner: the public pointer is valid only as long as this
    // object lives.
    QWidget window_;
    int paints_ = 0;
};

TEST(TCompassControl, NewControlHasTheDocumentedState)
{
    TCompass compass;
    EXPECT_EQ(compass.size(), QSize(184, 184));
    EXPECT_EQ(compass.Heading(), 90);
    EXPECT_EQ(compass.NeedleLength(), 82);
    EXPECT_EQ(compass.NeedleWidth(), 2);
    EXPECT_EQ(compass.Color(), QColor(255, 255, 255));
    // 0 although the widget measures 184 by 184: the property holds the last value assigned, not
    // the current measurements.
    EXPECT_EQ(compass.Size(), 0);
    EXPECT_EQ(compass.OuterCircleWidth(), 2);
    EXPECT_EQ(compass.CenterCircleWidth(), 23);
    EXPECT_EQ(compass.CenterCircleColor(), QColor(0, 0, 0));
    EXPECT_EQ(compass.NeedleColor(), QColor(0, 0, 0));

    // Whatever lies beneath must show through and receive the clicks.
    EXPECT_FALSE(compass.autoFillBackground());
    EXPECT_FALSE(compass.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(compass.testAttribute(Qt::WA_NoSystemBackground));
    EXPECT_TRUE(compass.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(compass.focusPolicy(), Qt::NoFocus);

    EXPECT_EQ(compass.accessibleName(), QStringLiteral("Compass"));
    EXPECT_EQ(compass.accessibleDescription(), QStringLiteral("Heading 90 degrees"));
}

TEST(TCompassControl, PropertiesAreReachableByNameThroughTheSetters)
{
    // Layout code sets these by name; a WRITE bound to the wrong setter or a
    // misspelt name would only show up at run time.
    ShownCompass shown;
    TCompass& compass = *shown.compass;
    const QMetaObject* meta = compass.metaObject();
    const char* const names[] = {"Heading",          "NeedleLength",      "NeedleWidth",       "Color",      "Size",
                                 "OuterCircleWidth", "CenterCircleWidth", "CenterCircleColor", "NeedleColor"};
    // propertyOffset() skips what QWidget and QObject declare, so index 0 is Heading. Properties
    // are numbered in declaration order, which makes that order part of what is checked.
    for (int i = 0; i < int(std::size(names)); ++i)
        EXPECT_STREQ(meta->property(meta->propertyOffset() + i).name(), names[i]);

    const QColor grey(119, 119, 119);
    // Each value differs from the new control's, such as 45 against 90 or 150 against 0. An equal
    // one would repaint nothing, except for Heading, and miss the expected count of 1.
    const struct {
        const char* name;
        QVariant value;
    } assignments[] = {{"Heading", 45},
                       {"NeedleLength", 95},
                       {"NeedleWidth", 4},
                       {"Color", QColor(69, 69, 69)},
                       {"Size", 150},
                       {"OuterCircleWidth", 3},
                       {"CenterCircleWidth", 39},
                       {"CenterCircleColor", grey},
                       {"NeedleColor", QColor(Qt::white)}};
    // Each goes through its setter, which repaints the control.
    for (const auto& a : assignments)
        EXPECT_EQ(shown.PaintsAfter([&] { ASSERT_TRUE(compass.setProperty(a.name, a.value)); }), 1) << a.name;
    // Read back only after all nine assignments, so a setter that overwrites another property's
    // value is noticed too.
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
}

// One setter, a value equal to the new control's and one that differs.
struct SetterCase {
    const char* name;
    std::function<void(TCompass&, bool differ)> assign;
    int paintsWhenSame;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SetterCase; without it a failure would show the struct's raw bytes.
void PrintTo(const SetterCase& c, std::ostream* os) { *os << c.name; }

class TCompassRepaintTest : public ::testing::TestWithParam<SetterCase> {};

TEST_P(TCompassRepaintTest, SameValueRepaintsNothingExceptHeading)
{
    ShownCompass shown;
    const auto assign = [&] { GetParam().assign(*shown.compass, false); };
    EXPECT_EQ(shown.PaintsAfter(assign), GetParam().paintsWhenSame);
    // The second round starts from a value that was itself assigned, not from the constructor's.
    EXPECT_EQ(shown.PaintsAfter(assign), GetParam().paintsWhenSame);
}

TEST_P(TCompassRepaintTest, NewValueRepaintsOnce)
{
    ShownCompass shown;
    // Size goes from 0 to 200 here and also resizes the widget, yet that must still end in one
    // paint.
    EXPECT_EQ(shown.PaintsAfter([&] { GetParam().assign(*shown.compass, true); }), 1);
}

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

// The number is not reduced to one turn: 450 stays 450 and is described as "Heading 450 degrees",
// not as 90.
TEST(TCompassControl, HeadingIsKeptAsGivenAndDescribed)
{
    TCompass compass;
    for (int heading : {45, 450, -30, 0, INT_MIN, INT_MAX}) {
        compass.setHeading(heading);
        EXPECT_EQ(compass.Heading(), heading);
        EXPECT_EQ(compass.accessibleDescription(), QStringLiteral("Heading %1 degrees").arg(heading));
    }
}

TEST(TCompassControl, SizeSetsBothSidesOnlyWhenItChanges)
{
    ShownCompass shown;
    TCompass& compass = *shown.compass;
    compass.resize(150, 170);
    QCoreApplication::processEvents();  // the repaint that resizing brings

    // 0 is what a new control already holds, so the odd size stays.
    EXPECT_EQ(shown.PaintsAfter([&] { compass.setSize(0); }), 0);
    EXPECT_EQ(compass.size(), QSize(150, 170));

    EXPECT_EQ(shown.PaintsAfter([&] { compass.setSize(200); }), 1);
    EXPECT_EQ(compass.size(), QSize(200, 200));
    EXPECT_EQ(compass.Size(), 200);

    // Resizing by other means is not seen by Size, so assigning the same
    // value again does not bring the square back.
    compass.resize(120, 130);
    // Delivers the paint caused by resize(), which would otherwise be counted against the
    // setSize() call below.
    QCoreApplication::processEvents();
    EXPECT_EQ(compass.Size(), 200);
    EXPECT_EQ(shown.PaintsAfter([&] { compass.setSize(200); }), 0);
    EXPECT_EQ(compass.size(), QSize(120, 130));

    EXPECT_EQ(shown.PaintsAfter([&] { compass.setSize(90); }), 1);
    EXPECT_EQ(compass.size(), QSize(90, 90));
}

TEST(TCompassControl, ExtremeValuesAreStoredUnchanged)
{
    TCompass compass;
    compass.setNeedleLength(INT_MIN);
    compass.setNeedleWidth(-5);
    compass.setOuterCircleWidth(INT_MAX);
    compass.setCenterCircleWidth(INT_MIN);
    // Size() and size() part here: the property keeps -10 while the widget ends up empty.
    compass.setSize(-10);
    EXPECT_EQ(compass.NeedleLength(), INT_MIN);
    EXPECT_EQ(compass.NeedleWidth(), -5);
    EXPECT_EQ(compass.OuterCircleWidth(), INT_MAX);
    EXPECT_EQ(compass.CenterCircleWidth(), INT_MIN);
    EXPECT_EQ(compass.Size(), -10);
    EXPECT_EQ(compass.size(), QSize(0, 0));  // Qt does not go below empty
}

}  // namespace
