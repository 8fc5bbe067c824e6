#include "CompassTestUtil.h"
#include "compass/CompassFace.h"
#include "compass/TCompass.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <climits>
#include <cmath>
#include <functional>
#include <string>

namespace {

const QColor kBackground(255, 0, 255);  // appears nowhere in a compass
const QColor kMainFill(69, 69, 69);
const QColor kMainOutline(119, 119, 119);

// The compass as the main window lays it out.
void SetUpLikeTheMainWindow(TCompass& compass)
{
    compass.setCenterCircleWidth(39);
    compass.setNeedleLength(95);
    compass.setNeedleWidth(4);
    compass.setColor(kMainFill);
    compass.setCenterCircleColor(kMainOutline);
    compass.setNeedleColor(Qt::white);
}

// The control drawn over a plain background, placed at `at` in a larger
// picture so anything it draws outside its own rectangle would show.
QImage RenderOver(TCompass& compass, QSize canvas, QPoint at = QPoint())
{
    QImage image(canvas, QImage::Format_RGB32);
    image.fill(kBackground);
    compass.render(&image, at, QRegion(), QWidget::DrawChildren);
    return image;
}

QImage Render(TCompass& compass) { return RenderOver(compass, compass.size()); }

// Pixel holding the point `distance` px from `from` towards `to`.
QPoint Along(QPoint from, QPoint to, double distance)
{
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    const double length = std::hypot(dx, dy);
    return QPoint(int(std::floor(from.x() + dx / length * distance)),
                  int(std::floor(from.y() + dy / length * distance)));
}

TEST(TCompassPaint, NewControlDrawsTheDefaultCircleAndNeedle)
{
    TCompass compass;
    const QImage image = Render(compass);

    // Needle along rows 91-92 from the centre to x = 174.
    for (int x : {110, 140, 172}) {
        EXPECT_TRUE(ColourNear(image, x, 91, Qt::black));
        EXPECT_TRUE(ColourNear(image, x, 92, Qt::black));
        EXPECT_TRUE(ColourNear(image, x, 90, kBackground, 0));
        EXPECT_TRUE(ColourNear(image, x, 93, kBackground, 0));
    }
    EXPECT_TRUE(ColourNear(image, 177, 92, kBackground, 0));

    // Circle (80,80)-(104,104): outline at the box's left edge, white inside,
    // nothing outside.
    EXPECT_TRUE(ColourNear(image, 80, 92, Qt::black, 12));
    EXPECT_TRUE(ColourNear(image, 81, 92, Qt::black));
    EXPECT_TRUE(ColourNear(image, 86, 92, Qt::white));
    EXPECT_TRUE(ColourNear(image, 92, 100, Qt::white));
    EXPECT_TRUE(ColourNear(image, 79, 92, kBackground, 0));
    EXPECT_TRUE(ColourNear(image, 92, 104, kBackground, 0));
    EXPECT_TRUE(ColourNear(image, 92, 103, Qt::black, 12));

    EXPECT_TRUE(ColourNear(image, 40, 40, kBackground, 0));
    EXPECT_TRUE(ColourNear(image, 0, 183, kBackground, 0));
}

TEST(TCompassPaint, CircleKeepsInsideItsBoxOnEverySide)
{
    TCompass compass;
    SetUpLikeTheMainWindow(compass);
    compass.setHeading(45);  // clear of the four points looked at
    const QImage image = Render(compass);

    // Box (72,72)-(112,112), 2-px outline, right and bottom exclusive.
    struct {
        QPoint inside, outside;
    } const edges[] = {
        {{72, 92}, {71, 92}},  // left
        {{111, 92}, {112, 92}},  // right
        {{92, 72}, {92, 71}},  // top
        {{92, 111}, {92, 112}},  // bottom
    };
    for (const auto& e : edges) {
        EXPECT_TRUE(ColourNear(image, e.inside.x(), e.inside.y(), kMainOutline, 12));
        EXPECT_TRUE(ColourNear(image, e.outside.x(), e.outside.y(), kBackground, 0));
    }
    EXPECT_TRUE(ColourNear(image, 80, 100, kMainFill));
    EXPECT_TRUE(ColourNear(image, 104, 92, kMainFill));
    // The box's corners are outside the circle.
    EXPECT_TRUE(ColourNear(image, 73, 73, kBackground, 0));
    EXPECT_TRUE(ColourNear(image, 110, 110, kBackground, 0));
}

struct NeedleCase {
    const char* name;
    int heading;
    QPoint end;  // from the geometry, repeated so a wrong helper cannot hide a wrong paint
};

void PrintTo(const NeedleCase& c, std::ostream* os) { *os << c.name; }

class TCompassNeedlePaintTest : public ::testing::TestWithParam<NeedleCase> {};

TEST_P(TCompassNeedlePaintTest, NeedleRunsFromTheCentreToItsTip)
{
    TCompass compass;
    SetUpLikeTheMainWindow(compass);
    compass.setHeading(GetParam().heading);
    ASSERT_EQ(ComputeCompassGeometry(184, 184, GetParam().heading, 95, 39).end, GetParam().end);

    const QImage image = Render(compass);
    const QPoint start(92, 92);
    const QPoint end = GetParam().end;
    // These headings keep the tip inside the control. Past the circle and
    // short of the tip the needle is solid white.
    for (double d : {30.0, 60.0, 93.0}) {
        const QPoint p = Along(start, end, d);
        EXPECT_TRUE(ColourNear(image, p.x(), p.y(), Qt::white)) << d << " px along";
    }
    // A little beyond the tip (and its round cap) there is nothing.
    const QPoint beyond = Along(start, end, 99.5);
    EXPECT_TRUE(ColourNear(image, beyond.x(), beyond.y(), kBackground, 0));
    // Beside the needle, halfway out, the background shows.
    const double dx = end.x() - start.x();
    const double dy = end.y() - start.y();
    const double length = std::hypot(dx, dy);
    for (int side : {-1, 1}) {
        const double x = start.x() + dx / length * 60 - side * 4.5 * dy / length;
        const double y = start.y() + dy / length * 60 + side * 4.5 * dx / length;
        EXPECT_TRUE(ColourNear(image, int(std::floor(x)), int(std::floor(y)), kBackground, 0)) << "side " << side;
    }
}

INSTANTIATE_TEST_SUITE_P(Compass, TCompassNeedlePaintTest,
                         ::testing::Values(NeedleCase{"heading_45", 45, {159, 25}},
                                           NeedleCase{"heading_330", 330, {45, 10}},
                                           NeedleCase{"heading_135", 135, {159, 159}},
                                           NeedleCase{"heading_225", 225, {25, 159}}),
                         [](const ::testing::TestParamInfo<NeedleCase>& info) { return std::string(info.param.name); });

TEST(TCompassPaint, NeedleIsCutAtTheEdgesOfTheControl)
{
    TCompass compass;
    SetUpLikeTheMainWindow(compass);
    const QPoint at(40, 40);
    const QSize canvas(264, 264);

    // Heading 0 reaches y = -3: the needle fills columns 90-93 up to the
    // control's top row and not one row further.
    compass.setHeading(0);
    QImage image = RenderOver(compass, canvas, at);
    for (int x = 90; x <= 93; ++x) {
        EXPECT_TRUE(ColourNear(image, at.x() + x, at.y() + 0, Qt::white));
        EXPECT_TRUE(ColourNear(image, at.x() + x, at.y() + 50, Qt::white));
        EXPECT_TRUE(ColourNear(image, at.x() + x, at.y() - 1, kBackground, 0));
    }
    EXPECT_TRUE(ColourNear(image, at.x() + 89, at.y() + 50, kBackground, 0));
    EXPECT_TRUE(ColourNear(image, at.x() + 94, at.y() + 50, kBackground, 0));

    // Heading 90 reaches x = 187: cut at column 183.
    compass.setHeading(90);
    image = RenderOver(compass, canvas, at);
    for (int y = 90; y <= 93; ++y) {
        EXPECT_TRUE(ColourNear(image, at.x() + 183, at.y() + y, Qt::white));
        EXPECT_TRUE(ColourNear(image, at.x() + 184, at.y() + y, kBackground, 0));
    }

    // And the same at the bottom and the left.
    compass.setHeading(180);
    image = RenderOver(compass, canvas, at);
    EXPECT_TRUE(ColourNear(image, at.x() + 91, at.y() + 183, Qt::white));
    EXPECT_TRUE(ColourNear(image, at.x() + 91, at.y() + 184, kBackground, 0));
    compass.setHeading(270);
    image = RenderOver(compass, canvas, at);
    EXPECT_TRUE(ColourNear(image, at.x() + 0, at.y() + 91, Qt::white));
    EXPECT_TRUE(ColourNear(image, at.x() - 1, at.y() + 91, kBackground, 0));
}

TEST(TCompassPaint, EquivalentHeadingsDrawTheSamePicture)
{
    TCompass a;
    TCompass b;
    SetUpLikeTheMainWindow(a);
    SetUpLikeTheMainWindow(b);
    const int pairs[][2] = {{0, 360}, {330, -30}, {45, 45 + 360 * 1000}, {127, INT_MAX}};
    for (const auto& pair : pairs) {
        a.setHeading(pair[0]);
        b.setHeading(pair[1]);
        EXPECT_EQ(Render(a), Render(b)) << pair[0] << " against " << pair[1];
    }
    a.setHeading(0);
    b.setHeading(1);
    EXPECT_NE(Render(a), Render(b));
}

// Odd pen widths are shifted half a pixel so a straight needle stays crisp
// instead of smearing over an extra row.
TEST(TCompassPaint, StraightNeedleCoversWholeRowsForAnyWidth)
{
    struct {
        int width;
        int firstRow, lastRow;
    } const cases[] = {{1, 92, 92}, {2, 91, 92}, {3, 91, 93}, {4, 90, 93}, {5, 90, 94}, {0, 92, 92}, {-7, 92, 92}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "needle width " << c.width);
        TCompass compass;
        compass.setNeedleWidth(c.width);
        const QImage image = Render(compass);
        for (int y = c.firstRow; y <= c.lastRow; ++y)
            EXPECT_TRUE(ColourNear(image, 150, y, Qt::black, 0)) << "row " << y;
        EXPECT_TRUE(ColourNear(image, 150, c.firstRow - 1, kBackground, 0));
        EXPECT_TRUE(ColourNear(image, 150, c.lastRow + 1, kBackground, 0));
    }
}

struct ExtremeCase {
    const char* name;
    std::function<void(TCompass&)> setUp;
    QPoint pixel;
    QColor expected;  // invalid: the background
};

void PrintTo(const ExtremeCase& c, std::ostream* os) { *os << c.name; }

class TCompassExtremePaintTest : public ::testing::TestWithParam<ExtremeCase> {};

TEST_P(TCompassExtremePaintTest, PaintsPromptlyAndSensibly)
{
    TCompass compass;
    GetParam().setUp(compass);
    QElapsedTimer timer;
    timer.start();
    const QImage image = Render(compass);
    EXPECT_LT(timer.elapsed(), 2000);
    const QColor want = GetParam().expected.isValid() ? GetParam().expected : kBackground;
    EXPECT_TRUE(ColourNear(image, GetParam().pixel.x(), GetParam().pixel.y(), want));
}

INSTANTIATE_TEST_SUITE_P(
    Compass, TCompassExtremePaintTest,
    ::testing::Values(
        // A circle larger than the control fills it; the corner is inside.
        ExtremeCase{"huge_circle", [](TCompass& c) { c.setCenterCircleWidth(INT_MAX); }, {0, 183}, QColor(Qt::white)},
        // Inverted box: drawn as the box it spans.
        ExtremeCase{
            "inverted_circle_box", [](TCompass& c) { c.setCenterCircleWidth(-200); }, {20, 92}, QColor(Qt::white)},
        // Outline wider than the circle: the whole disc takes the outline colour.
        ExtremeCase{"outline_wider_than_circle",
                    [](TCompass& c) {
                        c.setOuterCircleWidth(INT_MAX);
                        c.setColor(Qt::red);
                    },
                    {86, 98},
                    QColor(Qt::black)},
        ExtremeCase{"outline_wider_than_circle_stays_in_its_box",
                    [](TCompass& c) { c.setOuterCircleWidth(INT_MAX); },
                    {78, 92},
                    QColor()},
        ExtremeCase{"needle_wider_than_the_control",
                    [](TCompass& c) {
                        c.setNeedleWidth(INT_MAX);
                        c.setNeedleColor(Qt::blue);
                    },
                    {0, 0},
                    QColor(Qt::blue)},
        ExtremeCase{"longest_needle_diagonal",
                    [](TCompass& c) {
                        c.setHeading(45);
                        c.setNeedleLength(INT_MAX);
                    },
                    {178, 5},
                    QColor(Qt::black)},
        ExtremeCase{
            "longest_needle_backwards", [](TCompass& c) { c.setNeedleLength(INT_MIN); }, {2, 91}, QColor(Qt::black)}),
    [](const ::testing::TestParamInfo<ExtremeCase>& info) { return std::string(info.param.name); });

// In a real window: the face beneath shows wherever the compass does not
// draw, and moving the needle brings back what the old one covered.
TEST(TCompassPaint, FaceShowsThroughAndOldNeedleIsErased)
{
    QWidget window;
    window.setFixedSize(kCompassFaceWidth, kCompassFaceHeight);
    auto* image2 = new TCompassFace(&window);
    image2->setGeometry(0, 0, kCompassFaceWidth, kCompassFaceHeight);
    auto* compass = new TCompass(&window);
    compass->move(63, 63);
    SetUpLikeTheMainWindow(*compass);
    compass->setHeading(0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QImage face = LoadCompassFace(1.0).toImage().convertToFormat(QImage::Format_RGB32);
    auto grabScreen = [&] {
        QCoreApplication::processEvents();
        return window.windowHandle()
            ->screen()
            ->grabWindow(window.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };

    // Points in the compass's own coordinates: the needle at heading 0 and
    // at heading 90, and a corner it never draws on.
    const QPoint up(91, 30);
    const QPoint right(150, 91);
    const QPoint corner(10, 170);
    const QPoint offset = compass->pos();

    QImage shown = grabScreen();
    ASSERT_EQ(shown.size(), face.size());
    EXPECT_TRUE(ColourNear(shown, (up + offset).x(), (up + offset).y(), Qt::white));
    for (QPoint p : {right, corner}) {
        p += offset;
        EXPECT_TRUE(ColourNear(shown, p.x(), p.y(), face.pixelColor(p), 0));
    }

    compass->setHeading(90);
    const QPoint newNeedle = right + offset;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ColourNear(grabScreen(), newNeedle.x(), newNeedle.y(), Qt::white); }));
    shown = grabScreen();
    for (QPoint p : {up, corner}) {
        p += offset;
        EXPECT_TRUE(ColourNear(shown, p.x(), p.y(), face.pixelColor(p), 0));
    }
}

}  // namespace
