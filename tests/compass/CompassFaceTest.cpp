#include "compass/CompassFace.h"
#include "CompassTestUtil.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cmath>

namespace {

// The program's resources hold the committed pictures, unchanged.
TEST(CompassFace, BuiltInPicturesAreThePngsPixels)
{
    const struct {
        const char* png;
        qreal screenRatio;
    } cases[] = {{"compass_face.png", 1.0}, {"compass_face@2x.png", 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.png);
        const QPixmap fromPng(QStringLiteral(TALVANE_ASSETS_DIR "/") + QString::fromLatin1(c.png), "png");
        ASSERT_FALSE(fromPng.isNull());
        const QImage shown = LoadCompassFace(c.screenRatio).toImage();
        const QImage expected = fromPng.toImage();
        EXPECT_EQ(shown.format(), expected.format());
        EXPECT_EQ(shown.size(), expected.size());
        EXPECT_TRUE(shown == expected);
    }
}

TEST(CompassFace, DensityPicksThePictureButNotTheLayoutSize)
{
    struct {
        qreal screenRatio;
        qreal pictureRatio;
    } const cases[] = {{1.0, 1.0}, {0.5, 1.0}, {1.25, 2.0}, {2.0, 2.0}, {3.0, 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "screen ratio " << c.screenRatio);
        const QPixmap face = LoadCompassFace(c.screenRatio);
        ASSERT_FALSE(face.isNull());
        EXPECT_EQ(face.devicePixelRatio(), c.pictureRatio);
        EXPECT_EQ(face.deviceIndependentSize().toSize(), QSize(kCompassFaceWidth, kCompassFaceHeight));
    }
}

// The 2x picture is a separate drawing; halved, it must still be the same
// picture, or one screen density would show a different or shifted face.
TEST(CompassFace, DensePictureMatchesTheNormalOne)
{
    const QImage normal = LoadCompassFace(1.0).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage dense = LoadCompassFace(2.0).toImage().convertToFormat(QImage::Format_RGB32);
    double total = 0;
    for (int y = 0; y < normal.height(); ++y) {
        for (int x = 0; x < normal.width(); ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const QRgb c = dense.pixel(2 * x + dx, 2 * y + dy);
                    sum[0] += qRed(c);
                    sum[1] += qGreen(c);
                    sum[2] += qBlue(c);
                }
            }
            const QRgb n = normal.pixel(x, y);
            total += std::abs(sum[0] / 4.0 - qRed(n)) + std::abs(sum[1] / 4.0 - qGreen(n)) +
                     std::abs(sum[2] / 4.0 - qBlue(n));
        }
    }
    const double meanDifference = total / (3.0 * normal.width() * normal.height());
    EXPECT_LT(meanDifference, 4.0);
}

// The compass is laid over the face with its centre at (155,155); the dial's
// marks must be centred there too or every heading reads wrong.
TEST(CompassFace, DialIsCentredWhereTheNeedlePivots)
{
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(::testing::Message() << "ratio " << ratio);
        const QImage face = LoadCompassFace(ratio).toImage().convertToFormat(QImage::Format_RGB32);
        const auto at = [&](double bearing, double radius) {
            const double a = bearing * 3.14159265358979323846 / 180.0;
            const double x = 155.0 + radius * std::sin(a);
            const double y = 155.0 - radius * std::cos(a);
            return face.pixelColor(int(std::floor(x * ratio)), int(std::floor(y * ratio)));
        };
        const QColor dial(60, 67, 70);
        for (int major = 0; major < 360; major += 90) {
            // Long ticks at the cardinal points, dial either side of them.
            EXPECT_GT(at(major, 96).lightness(), 235) << "tick at " << major;
            EXPECT_LT(at(major + 5, 96).lightness(), 90) << "between ticks after " << major;
            EXPECT_LT(at(major - 5, 96).lightness(), 90) << "between ticks before " << major;
            // Dial well inside the numerals.
            const QColor inside = at(major + 15, 45);
            EXPECT_NEAR(inside.red(), dial.red(), 12);
            EXPECT_NEAR(inside.green(), dial.green(), 12);
            EXPECT_NEAR(inside.blue(), dial.blue(), 12);
        }
    }
}

// What the control paints is the drawing for the density of the screen it
// is on, pixel for pixel, and it follows its window from screen to screen:
// at scale 2 the double-size drawing, not the other one enlarged.
// test_compass has one screen at scale 1, test_compass_2x one at 2 and
// test_compass_two_screens one of each (two_screens.json).
TEST(TCompassFace, PaintsTheDrawingForTheScreenItIsOn)
{
    QList<QScreen*> screens = QGuiApplication::screens();
    if (qEnvironmentVariableIsSet("TALVANE_TEST_SCREENS")) {
        ASSERT_EQ(screens.size(), qEnvironmentVariableIntValue("TALVANE_TEST_SCREENS"));
    }
    screens += screens.first();  // and back again
    QWidget window;
    auto* face = new TCompassFace(&window);
    face->adjustSize();
    EXPECT_EQ(face->size(), QSize(kCompassFaceWidth, kCompassFaceHeight));
    window.resize(face->size());
    for (QScreen* screen : screens) {
        window.hide();
        window.setScreen(screen);
        window.move(screen->geometry().topLeft());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const qreal ratio = face->devicePixelRatioF();
        SCOPED_TRACE(::testing::Message() << screen->name().toStdString() << ", ratio " << ratio);
        ASSERT_EQ(ratio, screen->devicePixelRatio());
        const QString png = ratio > 1.0 ? QStringLiteral("compass_face@2x.png") : QStringLiteral("compass_face.png");
        const QImage expected =
            QImage(QStringLiteral(TALVANE_ASSETS_DIR "/") + png, "png").convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(expected.isNull());
        const QImage shown = face->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), expected.size());
        EXPECT_TRUE(shown == expected);
    }
}

}  // namespace
