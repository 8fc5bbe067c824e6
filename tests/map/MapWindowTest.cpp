/*
 * Runs the map window either alone on place tables the test fills, or inside a whole program whose
 * main window receives the picks. The order matters: the picture file goes into the data folder
 * first, because building the window already checks it, and the first show reads it and draws the
 * airfield markers. Later tests send pointer moves, which set the position to be picked, and
 * clicks, which hand that position to the main window as From and then as To. Results are read
 * from the shown picture letter by letter, from the main window's fields and from the route state.
 * Message boxes met while a window is built are kept in the fixture for the test to check.
 */
#include "app/Program.h"
#include "fileaccess/FileAccess.h"
#include "map/TForm2.h"
#include "map/TMapImage.h"
#include "support/DataFolder.h"
#include "support/Modal.h"
#include "support/Pointer.h"

#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// qRgb sets alpha to 255, and pixel() on an RGB32 image does too, so whole values can be compared
// with ==.
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlack = qRgb(0, 0, 0);
// Differs from the marker colours and from white, so untouched map can be told from a marker's
// inside and from the background past a small picture.
const QRgb kGround = qRgb(40, 120, 40);

// The map picture (if any) in a data folder with the sample place files,
// and either the map window alone, built on place tables of the test's own,
// or the whole program started there.
class MapWindow : public ::testing::Test {
protected:
    // Points the test's own tables at the temporary folder. A Program is not given these tables,
    // so this matters to the window that Open builds.
    MapWindow() { g.DataDir = folder.str(); }

    // Must run before Open or OpenShown. ASSERT_TRUE needs a function returning void and leaves
    // just this helper on failure, not the calling test.
    void SavePicture(const QImage& image) const
    {
        ASSERT_TRUE(image.save(QString::fromStdString(PicturePath()), "BMP"));
    }
    std::string PicturePath() const { return JoinPath(folder.str(), "ColorMap.bmp"); }

    // Fills the tables used by Open; the program started by OpenShown has tables of its own and
    // does not see these records. The list must not be longer than the table.
    void SetAirfields(const std::vector<TAirfieldRec>& airfields)
    {
        // Blanks the whole table first, so that a shorter list leaves no record of an earlier one
        // behind.
        g.Airfields.fill(TAirfieldRec{});
        for (std::size_t i = 0; i < airfields.size(); ++i)
            g.Airfields[i] = airfields[i];
        g.AirfieldCount = int32_t(airfields.size());
    }

    // The map window alone on `g`, built as start-up builds it, with the
    // boxes it showed.
    TForm2& Open()
    {
        // Has to exist before the window is built: a refused picture is reported from inside the
        // constructor, and its box must be met there.
        ModalAnswerer answer;
        // A second call builds the new window before the old one is destroyed, and a reference
        // returned by the earlier call is dead from then on.
        form2 = std::make_unique<TForm2>(g);
        boxes = answer.seen();
        return *form2;
    }

    // The whole program, with the map window shown by "Select From Map".
    TForm2& OpenShown()
    {
        ModalAnswerer answer;
        program = std::make_unique<Program>();
        boxes = answer.seen();
        form1 = &program->form1();
        // Calls the button's handler directly, so the main window itself need not be visible for
        // the map to open.
        form1->Button1Click();
        TForm2& form = program->form2();
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        return form;
    }
    // What the window shows once "Select From Map" opens it.
    QImage Shown(TForm2& form)
    {
        // The first show is what loads the picture, so the test must not look at it earlier. The
        // image is returned by value and stays valid after the window is replaced.
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        return form.Image1->picture();
    }

    // The route state of the program that OpenShown started.
    const Globals& route() const { return program->globals(); }

    // Members are destroyed in reverse order, so the program and the lone window go before the
    // tables the window was built on, and the folder goes last.
    DataFolder folder;
    Globals g;
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<Program> program;
    // Null until OpenShown has run; a test that replaces the program itself must set it again.
    TForm1* form1 = nullptr;  // the program's
    // The boxes of the latest Open or OpenShown, copied before the local answerer goes. Boxes that
    // come later need an answerer in the test.
    QList<SeenBox> boxes;
};

// ---- the window as laid out --------------------------------------------------

TEST_F(MapWindow, LayoutAsDrawn)
{
    SavePicture(QImage(8, 8, QImage::Format_RGB32));
    TForm2& form = Open();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(form.objectName(), "Form2");
    EXPECT_TRUE(form.isWindow());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "Talvane  Select From Map");
    EXPECT_EQ(form.pos(), QPoint(14, 9));
    EXPECT_EQ(form.size(), QSize(989, 693));
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(192, 192, 192));
    // The bundled face, whatever the machine has installed.
    EXPECT_EQ(QFontInfo(form.font()).family(), "Talvane Sans");
    EXPECT_EQ(form.font().pixelSize(), 16);
    EXPECT_TRUE(form.font().bold());
    // The main window alone keeps the program running; closing only hides.
    EXPECT_FALSE(form.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_FALSE(form.testAttribute(Qt::WA_DeleteOnClose));

    // The scrolled content ends exactly where the panel below ends: 3 + 1154 = 1157 across and 1 +
    // 750 = 751 down.
    EXPECT_EQ(form.ScrollBox->widget()->size(), QSize(1157, 751));

    // Each rectangle is relative to the parent given beside it. Both labels lie over the map: the
    // map reaches from 2 to 742 in the panel and they start at 724.
    const struct {
        QWidget* widget;
        const char* name;
        QWidget* parent;
        QRect rect;
    } controls[] = {
        {form.MapPanel, "MapPanel", form.ScrollBox->widget(), {3, 1, 1154, 750}},
        {form.Image1, "Image1", form.MapPanel, {2, 2, 1149, 741}},
        {form.Label1, "Label1", form.MapPanel, {466, 724, 39, 13}},
        {form.Label2, "Label2", form.MapPanel, {596, 724, 39, 13}},
    };
    for (const auto& c : controls) {
        EXPECT_EQ(c.widget->objectName(), c.name);
        EXPECT_EQ(c.widget->parentWidget(), c.parent) << c.name;
        EXPECT_EQ(c.widget->geometry(), c.rect) << c.name;
    }
    EXPECT_EQ(form.MapPanel->frameShape(), QFrame::Panel);
    EXPECT_EQ(form.MapPanel->frameShadow(), QFrame::Raised);
    EXPECT_EQ(form.MapPanel->lineWidth(), 1);
    EXPECT_EQ(form.MapPanel->palette().color(QPalette::Window), QColor(192, 192, 192));

    EXPECT_EQ(form.Image1->cursor().shape(), Qt::CrossCursor);
    QApplication::processEvents();  // names are given once the event loop runs
    EXPECT_EQ(form.Image1->accessibleName(), "Map");
    EXPECT_FALSE(form.Image1->accessibleDescription().isEmpty());

    // The labels are hidden but still hold text: they carry the pixel under the pointer, which
    // later tests read from them.
    for (QLabel* l : {form.Label1, form.Label2}) {
        EXPECT_TRUE(l->isHidden());
        EXPECT_EQ(l->text(), "0");
        EXPECT_EQ(l->alignment(), Qt::AlignCenter);
        EXPECT_EQ(l->palette().color(QPalette::Window), QColor(Qt::white));
        EXPECT_TRUE(l->font().bold());
        EXPECT_EQ(l->font().pixelSize(), 11);
    }
    EXPECT_EQ(form.MouseX, 0);
    EXPECT_EQ(form.MouseY, 0);
    EXPECT_EQ(form.PickPixelX, 0);
    EXPECT_EQ(form.PickPixelZ, 0);
}

TEST_F(MapWindow, OpensScrolledToTheAirfieldsAndKeepsItsPlace)
{
    SavePicture(QImage(8, 8, QImage::Format_RGB32));
    TForm2& form = OpenShown();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Label1->isHidden());
    // The scroll area fills the window, so the window's size alone decides how much of the content
    // is left to scroll.
    EXPECT_EQ(form.ScrollBox->geometry(), QRect(QPoint(0, 0), form.size()));
    QScrollBar* h = form.ScrollBox->horizontalScrollBar();
    QScrollBar* v = form.ScrollBox->verticalScrollBar();
    const QSize viewport = form.ScrollBox->viewport()->size();
    EXPECT_EQ(h->maximum(), 1157 - viewport.width());
    EXPECT_EQ(v->maximum(), 751 - viewport.height());
    ASSERT_GT(h->maximum(), 0);
    ASSERT_GT(v->maximum(), 0);
    // The wanted start is 185 across and 79 down, cut to what the bars allow. The window is 989
    // wide, so the horizontal maximum is 1157 - 989 = 168 plus what the vertical bar and any frame
    // take, and that depends on the style.
    EXPECT_EQ(h->value(), std::min(185, h->maximum()));
    EXPECT_EQ(v->value(), std::min(79, v->maximum()));

    // Values other than the starting ones, so that a second show which scrolled to the start again
    // would be noticed.
    h->setValue(50);
    v->setValue(20);
    form.close();
    EXPECT_FALSE(form.isVisible());
    form1->Button1Click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(h->value(), 50);
    EXPECT_EQ(v->value(), 20);
}

TEST_F(MapWindow, StartScrollIsLimitedToWhatTheViewLeaves)
{
    SavePicture(QImage(8, 8, QImage::Format_RGB32));
    TForm2& form = Open();
    // Resized before the first show, as that is when the start position is applied. At 1100 wide
    // about 1157 - 1100 = 57 pixels are left to scroll, well under the wanted 185.
    form.resize(1100, 800);  // the whole height fits: nothing to scroll down
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QScrollBar* h = form.ScrollBox->horizontalScrollBar();
    EXPECT_EQ(h->maximum(), 1157 - form.ScrollBox->viewport()->width());
    EXPECT_LT(h->maximum(), 185);
    EXPECT_EQ(h->value(), h->maximum());
    EXPECT_EQ(form.ScrollBox->verticalScrollBar()->value(), 0);
}

// ---- the picture and its markers --------------------------------------------

// One character a pixel: '.' ground, W white, B blue, R red, K black, ? other.
std::string Row(const QImage& image, int x0, int x1, int y)
{
    // Both ends are included, so x0 = 9 and x1 = 21 give 13 letters. A blended or shifted colour
    // shows as '?', as the match must be exact.
    std::string s;
    for (int x = x0; x <= x1; ++x) {
        const QRgb c = image.pixel(x, y);
        s += c == kGround ? '.' : c == kWhite ? 'W' : c == kBlue ? 'B' : c == kRed ? 'R' : c == kBlack ? 'K' : '?';
    }
    return s;
}

// Reads downwards through one-pixel rows, so a column uses the same letters as Row and a symmetric
// marker gives the same string both ways.
std::string Column(const QImage& image, int x, int y0, int y1)
{
    std::string s;
    for (int y = y0; y <= y1; ++y)
        s += Row(image, x, x, y);
    return s;
}

QImage Ground(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kGround);
    return image;
}

TEST_F(MapWindow, MarkersTakeTheirSidesColourAndCarryItOn)
{
    // The picture is smaller than the 1149 x 741 view, yet what is shown has the full size, with
    // white past the map.
    SavePicture(Ground(120, 50));
    // The order of the records is part of the test: a side that is not recognised takes the colour
    // of the marker before it. The first Neutral has none before it and is black, B stays blue
    // after A, and "Allied " with its trailing space stays red after D, so it does not count as
    // Allied.
    SetAirfields({{"Neutral", "First", 0, 0, 15, 15},
                  {"Allied", "A", 0, 0, 35, 15},
                  {"Neutral", "B", 0, 0, 55, 15},
                  {"Axis", "C", 0, 0, 75, 15},
                  {"axis", "D", 0, 0, 95, 15},
                  {"Allied ", "E", 0, 0, 15, 35}});
    TForm2& form = Open();
    EXPECT_TRUE(boxes.isEmpty());
    const QImage shown = Shown(form);
    ASSERT_EQ(shown.size(), QSize(1149, 741));

    // A square with edges 4 either side of the airfield, a 2-pixel line
    // centred on them and white inside; corners square.
    EXPECT_EQ(Row(shown, 9, 21, 15), ".KKWWWWWWKK..");
    // For an airfield at 15 the edges lie at 11 and 19, and a 2-pixel line covers 10 to 11 and 18
    // to 19. The marker thus reaches 5 pixels to the left and above but 4 to the right and below,
    // which is why row 20 is plain ground.
    EXPECT_EQ(Column(shown, 15, 9, 21), ".KKWWWWWWKK..");
    EXPECT_EQ(Row(shown, 9, 21, 10), ".KKKKKKKKKK..");
    EXPECT_EQ(Row(shown, 9, 21, 20), std::string(13, '.'));

    const struct {
        int x;
        int y;
        char colour;
    } markers[] = {{15, 15, 'K'}, {35, 15, 'B'}, {55, 15, 'B'}, {75, 15, 'R'}, {95, 15, 'R'}, {15, 35, 'R'}};
    for (const auto& m : markers) {
        const std::string c(2, m.colour);
        // Six pixels either side of the centre: one of ground, two of line, six of white, two of
        // line and two of ground.
        EXPECT_EQ(Row(shown, m.x - 6, m.x + 6, m.y), "." + c + "WWWWWW" + c + "..") << m.x << "," << m.y;
    }
    // Markers are drawn on the map picture itself.
    EXPECT_EQ(form.MapBitmap.pixel(35, 11), kBlue);
}

// A map is checked at start-up and read when the window is first shown:
// what is shown then is the map as drawn, markers included, and the map and
// the shown picture are one from then on.
TEST_F(MapWindow, FirstShowReadsTheMapAsDrawn)
{
    // Neighbouring pixels differ in colour, so a shifted row or swapped channel would show at the
    // sampled points, which lie clear of both markers.
    QImage map(1149, 741, QImage::Format_RGB32);
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            map.setPixel(x, y, qRgb(x % 251, y % 241, (x * 7 + y * 3) % 256));
    SavePicture(map);
    SetAirfields({{"Allied", "A", 0, 0, 40, 30}, {"Axis", "B", 0, 0, 1140, 735}});
    TForm2& form = Open();
    EXPECT_TRUE(boxes.isEmpty());
    // Still empty although the file was accepted: building the window checks the map without
    // keeping its pixels.
    EXPECT_TRUE(form.MapBitmap.isNull());
    EXPECT_TRUE(form.Image1->picture().isNull());

    const QImage shown = Shown(form);
    // The marker for y = 30 has its top line on rows 25 and 26, and the one for y = 735 on rows
    // 730 and 731.
    EXPECT_EQ(shown.pixel(40, 26), kBlue);
    EXPECT_EQ(shown.pixel(1140, 731), kRed);
    for (const QPoint p : {QPoint(600, 300), QPoint(0, 0), QPoint(1148, 740), QPoint(1148, 1), QPoint(3, 740)})
        EXPECT_EQ(shown.pixel(p), map.pixel(p)) << p.x() << "," << p.y();
    EXPECT_EQ(form.MapBitmap, shown);
    // Equal addresses, not just equal pixels: the two images share one buffer, so a large map is
    // not held in memory twice.
    EXPECT_EQ(form.Image1->picture().constBits(), form.MapBitmap.constBits());
    EXPECT_EQ(form.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32), shown);
    form.hide();
}

// A map that is damaged or gone by the time the window is first shown is
// reported over the map window, once; the window stays empty and still picks.
TEST_F(MapWindow, MapDamagedAfterStartUpIsReportedOverTheWindow)
{
    SavePicture(Ground(120, 50));
    TForm2& form = OpenShown();
    form.hide();
    ASSERT_TRUE(boxes.isEmpty());

    // The new program is built before the old one is destroyed, after which `form` no longer
    // refers to a live window. The first program had already read its map; this one has only
    // checked it.
    program = std::make_unique<Program>();
    form1 = &program->form1();
    TForm2& fresh = program->form2();
    ASSERT_TRUE(fresh.Image1->picture().isNull());
    const std::string good = folder.Read("ColorMap.bmp");
    // One byte short at the end leaves the headers whole, so the failure comes from reading the
    // pixel rows.
    folder.Write("ColorMap.bmp", good.substr(0, good.size() - 1));
    ModalAnswerer answer;
    form1->Button1Click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    // Retried rather than checked at once, as the box may come up a little after the window is
    // exposed.
    QTRY_COMPARE(answer.seen().size(), 1);
    EXPECT_EQ(answer.seen()[0].text, "Stream read error.");
    EXPECT_EQ(answer.seen()[0].parent, &fresh);
    EXPECT_TRUE(fresh.Image1->picture().isNull());
    EXPECT_TRUE(fresh.MapBitmap.isNull());

    fresh.hide();
    form1->Button1Click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    QTest::mouseClick(fresh.Image1, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(form1->FromEdit->text(), "Selected From Map");
    // Runs the event loop for a moment, so that a second box, if one were due, would appear before
    // the count is checked.
    QTest::qWait(20);
    EXPECT_EQ(answer.seen().size(), 1);
}

// Every kind of map gets the same markers: a 32-bit one is painted on as a
// 24-bit one is.
TEST_F(MapWindow, MarkersAreTheSameOnEveryKindOfMap)
{
    QImage map(1149, 741, QImage::Format_RGB32);
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            map.setPixel(x, y, (x / 7 + y / 5) % 3 ? kGround : qRgb(x % 256, y % 256, 60));
    // Fills the table to its capacity with all three sides in turn. Positions alternate between
    // the upper and lower part: (20, 2), (100, 365), (180, 8) and so on, the first being cut off
    // by the top edge.
    std::vector<TAirfieldRec> airfields;
    for (int i = 0; i < AirfieldCapacity; ++i)
        airfields.push_back({i % 3 == 0   ? "Allied"
                             : i % 3 == 1 ? "Neutral"
                                          : "Axis",
                             "A", 0, 0, 20 + 80 * i, 2 + 3 * i + 40 * (i % 2) * 9});
    SetAirfields(airfields);
    QImage shown[2];
    for (const bool wide : {false, true}) {
        // Saved opaque but with an alpha channel, Qt writes 32 bits a pixel.
        SavePicture(wide ? map.convertToFormat(QImage::Format_ARGB32) : map);
        shown[wide] = Shown(Open());
    }
    ASSERT_EQ(shown[0].size(), QSize(1149, 741));
    EXPECT_EQ(shown[0], shown[1]);
    // Guards the comparison above, which two pictures without markers would pass as well.
    EXPECT_NE(shown[0], map);
}

TEST_F(MapWindow, MarkersAreClippedToThePicture)
{
    SavePicture(Ground(800, 600));
    // A marker at 2 spans -3 to 6, so its inside starts at the picture's edge and just the line at
    // 5 and 6 is seen. One at 802 lies outside the 800-pixel width, but its left line at 797 and
    // 798 is still drawn.
    SetAirfields({{"Allied", "Corner", 0, 0, 2, 2},
                  {"Axis", "Far corner", 0, 0, 798, 598},
                  {"Axis", "Off the picture", 0, 0, 802, 300}});
    const QImage shown = Shown(Open());
    ASSERT_EQ(shown.size(), QSize(1149, 741));
    EXPECT_EQ(Row(shown, 0, 8, 2), "WWWWWBB..");
    EXPECT_EQ(Column(shown, 2, 0, 8), "WWWWWBB..");
    EXPECT_EQ(Row(shown, 0, 8, 0), "WWWWWBB..");
    EXPECT_EQ(Row(shown, 791, 799, 598), "..RRWWWWW");
    EXPECT_EQ(Column(shown, 798, 591, 599), "..RRWWWWW");
    // The marker's part beyond the picture is not drawn: there the plain
    // white background shows, as everywhere past a small picture.
    EXPECT_EQ(Row(shown, 795, 808, 300), "..RR" + std::string(10, 'W'));
    // Column 799 is ground again ten rows up, as the corner marker starts at row 593.
    EXPECT_EQ(shown.pixel(799, 599 - 10), kGround);
    EXPECT_EQ(shown.pixel(800, 0), kWhite);
    EXPECT_EQ(shown.pixel(0, 600), kWhite);
    EXPECT_EQ(shown.pixel(1148, 740), kWhite);
}

TEST_F(MapWindow, LargerPicturesShowTheirTopLeft)
{
    // Red and green repeat every 256 pixels and blue tells the repeats apart, so each position has
    // its own colour and scaling or a wrong offset cannot pass.
    QImage big(1500, 1000, QImage::Format_RGB32);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
    SavePicture(big);
    TForm2& form = Open();
    const QImage shown = Shown(form);
    ASSERT_EQ(shown.size(), QSize(1149, 741));
    for (const QPoint p : {QPoint(0, 0), QPoint(1148, 0), QPoint(0, 740), QPoint(1148, 740), QPoint(600, 300)})
        EXPECT_EQ(shown.pixel(p), big.pixel(p)) << p.x() << "," << p.y();
    // The map keeps its full size; the cut to 1149 x 741 applies to the shown picture.
    EXPECT_EQ(form.MapBitmap.size(), QSize(1500, 1000));
}

TEST_F(MapWindow, EmptyPictureFileShowsPlainWhite)
{
    // An empty file is accepted as an empty picture, unlike a missing one. There is then no map to
    // draw on, so the airfield at (100, 100) leaves no marker.
    folder.Write("ColorMap.bmp", "");
    SetAirfields({{"Allied", "A", 0, 0, 100, 100}});
    TForm2& form = Open();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(form.MapBitmap.isNull());
    // Already there without a show, unlike for a map with pixels, which waits for the first one.
    const QImage& shown = form.Image1->picture();
    ASSERT_EQ(shown.size(), QSize(1149, 741));
    EXPECT_EQ(Row(shown, 90, 110, 100), std::string(21, 'W'));
    EXPECT_EQ(shown.pixel(1148, 740), kWhite);
}

TEST_F(MapWindow, PictureThatCannotBeReadIsReportedAndLeftOut)
{
    const struct {
        const char* what;
        const char* bytes;  // none: no file
        std::string text;
    } cases[] = {
        {"missing", nullptr, "Cannot open file \"" + PicturePath() + "\". " + std::strerror(ENOENT) + "."},
        {"no bitmap", "GIF89a", "Bitmap image is not valid."},
        {"cut in the file header", "BM\x36", "Stream read error."},
    };
    SetAirfields({{"Allied", "A", 0, 0, 100, 100}});
    for (const auto& c : cases) {
        // Removed each time, so that the case without bytes finds no file and the others start
        // afresh.
        std::filesystem::remove(PicturePath());
        if (c.bytes)
            folder.Write("ColorMap.bmp", c.bytes);
        TForm2& form = Open();
        ASSERT_EQ(boxes.size(), 1) << c.what;
        EXPECT_EQ(boxes[0].title, "Talvane");
        EXPECT_EQ(boxes[0].text, QString::fromStdString(c.text)) << c.what;
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(form.Image1->picture().isNull()) << c.what;
        EXPECT_TRUE(form.MapBitmap.isNull()) << c.what;
    }

    // The map still picks.
    TForm2& form = OpenShown();
    QTest::mouseClick(form.Image1, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(form1->FromEdit->text(), "Selected From Map");
    // No move was sent, so the click takes the starting position, the map's bottom edge: 740 x
    // 200.2 = 148148.
    EXPECT_EQ(form1->FromZEdit->text(), "148148");
}

// ---- picking ----------------------------------------------------------------

struct Pick {
    // Kept as the text of the fields, so the rounding and format the user sees are compared too.
    QString x;
    QString z;
};

Pick From(const TForm1& f) { return {f.FromXEdit->text(), f.FromZEdit->text()}; }

bool operator==(const Pick& a, const Pick& b) { return a.x == b.x && a.z == b.z; }

// Lets gtest print both numbers when a comparison fails. It is found by the argument's type and so
// must stay in the same namespace as Pick.
void PrintTo(const Pick& p, std::ostream* os) { *os << "(" << p.x.toStdString() << ", " << p.z.toStdString() << ")"; }

TEST_F(MapWindow, ClickPicksTheLastPositionThatCanBePicked)
{
    TForm2& form = OpenShown();
    // Pixels count from 1, and z runs upwards from the bottom. The point (573, 369) is pixel 574
    // and 740 - 370 = 370; at 232232 / 1148 and 148148 / 740 units a pixel that gives 116116 and
    // 74074. Column 1148 and row 740 would be pixels 1149 and 741, past the last one that can be
    // picked, so a move there leaves the position as it was.
    const struct {
        const char* what;
        std::vector<QPoint> moves;  // the click is made at the last one
        Pick picked;
    } cases[] = {
        {"top-left pixel", {{0, 0}}, {"202", "147948"}},
        {"middle", {{573, 369}}, {"116116", "74074"}},
        {"last pickable pixel", {{1147, 739}}, {"232232", "0"}},
        {"last column keeps the position before", {{573, 369}, {1148, 369}}, {"116116", "74074"}},
        {"bottom row keeps the position before", {{573, 369}, {573, 740}}, {"116116", "74074"}},
        {"bottom-right pixel keeps the position before", {{10, 20}, {1148, 740}}, {"2225", "143944"}},
    };
    for (const auto& c : cases) {
        // Starts again at From. Without it the second case's click would fill To, and the count
        // would be 0 instead of 1.
        form1->ClearButtonClick();
        // The position comes from moves, not from the click, so they have to be sent first.
        for (const QPoint p : c.moves)
            MoveTo(form.Image1, p);
        QTest::mouseClick(form.Image1, Qt::LeftButton, {}, c.moves.back());
        EXPECT_EQ(From(*form1), c.picked) << c.what;
        EXPECT_EQ(form1->FromEdit->text(), "Selected From Map") << c.what;
        EXPECT_EQ(route().FromPosX, c.picked.x.toInt()) << c.what;
        EXPECT_EQ(route().FromPosZ, c.picked.z.toInt()) << c.what;
        EXPECT_EQ(route().PickCount, 1) << c.what;
        // The raw pointer position follows into the last column and row as well, even where the
        // pick does not.
        EXPECT_EQ(form.MouseX, c.moves.back().x()) << c.what;
        EXPECT_EQ(form.MouseY, c.moves.back().y()) << c.what;
    }
    // The worked middle case, step by step.
    form1->ClearButtonClick();
    MoveTo(form.Image1, {573, 369});
    EXPECT_EQ(form.Label1->text(), "574");
    EXPECT_EQ(form.Label2->text(), "370");
    QTest::mouseClick(form.Image1, Qt::LeftButton, {}, {573, 369});
    EXPECT_EQ(form.PickPixelX, 574);
    EXPECT_EQ(form.PickPixelZ, 370);
}

TEST_F(MapWindow, ClickBeforeAnyMovementPicksTheBottomLeftCorner)
{
    TForm2& form = OpenShown();
    QTest::mouseClick(form.Image1, Qt::LeftButton, {}, QPoint(300, 200));
    // The click's own point (300, 200) plays no part. With no move seen the pixel is 0, 0, giving
    // x = 0 and z = 740 - 0 = 740 pixels, or 148148.
    EXPECT_EQ(From(*form1), (Pick{"0", "148148"}));
    EXPECT_EQ(form.PickPixelX, 0);
    EXPECT_EQ(form.PickPixelZ, 740);
    EXPECT_EQ(route().PickCount, 1);
}

TEST_F(MapWindow, PointerMovingOverTheMapIsFollowedWithoutAButton)
{
    TForm2& form = OpenShown();
    // Through the window system: Image1 must ask for moves without a button.
    QTest::mouseMove(form.Image1, QPoint(573, 369));
    // The move travels through the window system and may arrive later, so the label is polled.
    QTRY_COMPARE(form.Label1->text(), QString("574"));
    EXPECT_EQ(form.Label2->text(), "370");
    // Takes the pointer off the map, as one left there could send moves to a window opened by a
    // later test.
    QCursor::setPos(QPoint(5000, 5000));
}

TEST_F(MapWindow, DoubleClickPicksOnceAndTheNextClickSetsTo)
{
    TForm2& form = OpenShown();
    MoveTo(form.Image1, {573, 369});
    // A double click as the mouse makes it: press, release, second press
    // reported as a double click, release.
    QTest::mouseClick(form.Image1, Qt::LeftButton, {}, {573, 369});
    QTest::mouseDClick(form.Image1, Qt::LeftButton, {}, {573, 369});
    QTest::mouseRelease(form.Image1, Qt::LeftButton, {}, {573, 369});
    // Had the second release counted as a click, To would be filled and the count would be back at
    // 0.
    EXPECT_EQ(route().PickCount, 1);
    EXPECT_EQ(From(*form1), (Pick{"116116", "74074"}));
    EXPECT_EQ(form1->ToEdit->text(), "");
    EXPECT_FALSE(form1->ComputeButton->isEnabled());

    MoveTo(form.Image1, {0, 0});
    QTest::mouseClick(form.Image1, Qt::LeftButton, {}, {0, 0});
    EXPECT_EQ(form1->ToXEdit->text(), "202");
    EXPECT_EQ(form1->ToZEdit->text(), "147948");
    EXPECT_EQ(form1->ToEdit->text(), "Selected From Map");
    EXPECT_EQ(route().ToPosX, 202);
    EXPECT_EQ(route().ToPosZ, 147948);
    // The count goes 0, 1, 0: the second pick completes the pair, makes the route ready and
    // returns the next click to From.
    EXPECT_EQ(route().PickCount, 0);
    EXPECT_TRUE(route().RouteReady);
    EXPECT_TRUE(form1->ComputeButton->isEnabled());
}

TEST_F(MapWindow, OnlyALeftClickReleasedOnTheMapPicks)
{
    TForm2& form = OpenShown();
    // Gives the window a position that can be picked, so a refused click below is refused for its
    // button or its release point.
    MoveTo(form.Image1, {100, 100});
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton})
        QTest::mouseClick(form.Image1, b, {}, {100, 100});
    EXPECT_EQ(route().PickCount, 0);

    // Pressed on the map, released beside it.
    for (const QPoint out : {QPoint(1149, 100), QPoint(100, 741), QPoint(-1, 100), QPoint(100, -30)}) {
        // The four points lie just past each side: the map's last column is 1148 and its last row
        // 740, so 1149 and 741 are already outside.
        QTest::mousePress(form.Image1, Qt::LeftButton, {}, {100, 100});
        MoveTo(form.Image1, out, Qt::LeftButton);
        QTest::mouseRelease(form.Image1, Qt::LeftButton, {}, out);
        EXPECT_EQ(route().PickCount, 0) << out.x() << "," << out.y();
    }
    // Another button let go while the left one is held is no click either.
    QTest::mousePress(form.Image1, Qt::LeftButton, {}, {100, 100});
    QTest::mouseClick(form.Image1, Qt::RightButton, {}, {100, 100});
    EXPECT_EQ(route().PickCount, 0);
    // Ends the left press that is still held, beside the map, so that it makes no pick and the
    // release below has no press before it.
    QTest::mouseRelease(form.Image1, Qt::LeftButton, {}, {-1, 100});
    // A release without a press on the map, as after a press elsewhere.
    QTest::mouseRelease(form.Image1, Qt::LeftButton, {}, {100, 100});
    EXPECT_EQ(route().PickCount, 0);
    EXPECT_EQ(form1->FromEdit->text(), "");
}

TEST_F(MapWindow, DragOutAndBackPicksTheLastPickablePosition)
{
    TForm2& form = OpenShown();
    MoveTo(form.Image1, {100, 100});
    QTest::mousePress(form.Image1, Qt::LeftButton, {}, {100, 100});
    for (const QPoint p : {QPoint(500, 200), QPoint(1300, 50), QPoint(-20, -20), QPoint(1148, 300)})
        MoveTo(form.Image1, p, Qt::LeftButton);
    // The pointer position follows to the release point in the last column, while the pick stays
    // at (500, 200), the last move that could be picked: pixel 501 and 740 - 201 = 539.
    EXPECT_EQ(form.MouseX, 1148);
    EXPECT_EQ(form.MouseY, 300);
    QTest::mouseRelease(form.Image1, Qt::LeftButton, {}, {1148, 300});
    EXPECT_EQ(route().PickCount, 1);
    EXPECT_EQ(From(*form1), (Pick{"101349", "107908"}));  // pixel 501, 539
}

TEST_F(MapWindow, ClosedMapIsTheSameWhenShownAgain)
{
    SavePicture(Ground(50, 50));
    TForm2& form = OpenShown();
    // Turns null if the window is deleted, so the check below stops the test before it uses a dead
    // reference.
    QPointer<TForm2> alive(&form);
    const QImage before = form.Image1->picture();
    MoveTo(form.Image1, {10, 10});
    form.close();
    QApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_FALSE(form.isVisible());
    form1->Button1Click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Image1->picture(), before);
    // The labels still show the pixel of the last move, 10 + 1 = 11, so closing does not reset the
    // position.
    EXPECT_EQ(form.Label1->text(), "11");
    EXPECT_EQ(form.Label2->text(), "11");
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(MapWindow, SelectFromMapRestoresAMinimisedWindow)
{
    TForm2& form = OpenShown();
    form.showMinimized();
    ASSERT_TRUE(form.isMinimized());
    form1->Button1Click();
    // This is the check that tells: Qt counts a minimised window as visible too.
    EXPECT_FALSE(form.isMinimized());
    EXPECT_TRUE(form.isVisible());
}

TEST_F(MapWindow, ScrollBarsRunInTheHighlightColour)
{
    TForm2& form = Open();
    const QColor highlight = form.palette().color(QPalette::Active, QPalette::Highlight);
    // If the theme's highlight equalled the window colour, bars left in their usual colour would
    // pass the checks below.
    ASSERT_NE(highlight, form.palette().color(QPalette::Window));
    for (QScrollBar* bar : {form.ScrollBox->horizontalScrollBar(), form.ScrollBox->verticalScrollBar()}) {
        EXPECT_EQ(bar->palette().color(QPalette::Window), highlight);
        EXPECT_EQ(bar->palette().color(QPalette::Button), highlight);
    }
}

// Going over to the map is not leaving a position field of the main window:
// a half-typed field is neither checked nor in the way of the map's pick.
TEST_F(MapWindow, AClickOnTheMapNeverChecksAMainWindowField)
{
    TForm2& form = OpenShown();
    // Set up before the field is touched, so a box raised when the focus leaves it would be
    // recorded.
    ModalAnswerer answer;
    form1->show();
    form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form1));
    // Gives the field the focus and text that is no number; activating the map window then takes
    // the focus away, the moment at which a check could run.
    form1->FromXEdit->setFocus(Qt::MouseFocusReason);
    form1->FromXEdit->setText("abc");
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    MoveTo(form.Image1, {573, 369});
    QTest::mouseClick(form.Image1, Qt::LeftButton, {}, {573, 369});
    EXPECT_TRUE(answer.seen().isEmpty());
    EXPECT_EQ(form1->FromEdit->text(), "Selected From Map");
    // The pick replaces the half-typed "abc" with its own number.
    EXPECT_EQ(From(*form1), (Pick{"116116", "74074"}));
    EXPECT_EQ(route().PickCount, 1);
}

}  // namespace
