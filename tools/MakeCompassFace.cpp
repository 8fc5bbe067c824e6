// Draws the instrument face that the compass needle turns over and writes it
// twice: compass_face.png at 311×308 for ordinary screens and
// compass_face@2x.png drawn again at double size for dense ones.
//
//   QT_QPA_PLATFORM=offscreen make_compass_face <output dir>
//
// All coordinates below are in 1x pixels; the 2x picture is the same drawing
// under a scaled painter, so every edge and glyph is rendered sharp at that
// size rather than enlarged. TCompass relies on the dial centre at (155,155).
#include "tools/OutputDir.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRadialGradient>
#include <QRectF>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 311;
constexpr int kHeight = 308;
constexpr double kPi = 3.14159265358979323846;

const QPointF kDialCentre(155, 155);
constexpr double kDialRadius = 103;

const QRectF kBezel(8, 8, 294, 293);
const QRectF kRecess(50, 50, 209, 208);
constexpr double kBezelRadius = 20;

// Unit vector for a bearing measured clockwise from up, as on the dial.
QPointF bearing(double degrees)
{
    const double a = degrees * kPi / 180.0;
    return {std::sin(a), -std::cos(a)};
}

// A soft shadow without a blur filter: the shape stacked a few times, each
// grown a little and almost transparent, so the edge fades out.
void softShadow(QPainter& p, const QPainterPath& shape, QPointF offset, int spread, int alpha)
{
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = spread; i >= 0; --i) {
        p.setBrush(QColor(0, 0, 0, alpha / (spread + 1)));
        QPainterPathStroker grow;
        grow.setWidth(2.0 * i);
        grow.setJoinStyle(Qt::RoundJoin);
        const QPainterPath grown = shape.united(grow.createStroke(shape));
        p.drawPath(grown.translated(offset));
    }
    p.restore();
}

void drawPanel(QPainter& p)
{
    QLinearGradient g(0, 0, 0, kHeight);
    g.setColorAt(0.0, QColor(105, 112, 126));
    g.setColorAt(1.0, QColor(91, 107, 115));
    p.fillRect(QRectF(0, 0, kWidth, kHeight), g);
}

void drawBezel(QPainter& p)
{
    QPainterPath outline;
    outline.addRoundedRect(kBezel, kBezelRadius, kBezelRadius);
    softShadow(p, outline, QPointF(0.5, 1.5), 3, 80);

    // The sides of the raised square: the upper one faces the light, the
    // lower one is turned away from it.
    QLinearGradient sides(0, kBezel.top(), 0, kBezel.bottom());
    sides.setColorAt(0.0, QColor(158, 168, 184));
    sides.setColorAt(0.08, QColor(145, 155, 170));
    sides.setColorAt(0.9, QColor(118, 126, 140));
    sides.setColorAt(1.0, QColor(105, 112, 126));
    p.setPen(Qt::NoPen);
    p.setBrush(sides);
    p.drawPath(outline);

    // The flat top, lit from above. Set in more at the bottom than at the
    // top because the lower side is seen at a steeper angle.
    const QRectF top = kBezel.adjusted(3, 2.5, -3, -6);
    QLinearGradient face(0, top.top(), 0, top.bottom());
    face.setColorAt(0.0, QColor(187, 197, 211));
    face.setColorAt(0.5, QColor(182, 192, 207));
    face.setColorAt(1.0, QColor(175, 185, 200));
    p.setBrush(face);
    p.drawRoundedRect(top, kBezelRadius - 3, kBezelRadius - 3);

    // Catch-light along the upper edge of the top.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(232, 237, 244, 170), 1.0));
    QPainterPath rim;
    rim.addRoundedRect(top.adjusted(0.5, 0.5, -0.5, -0.5), kBezelRadius - 3.5, kBezelRadius - 3.5);
    p.save();
    p.setClipRect(QRectF(0, 0, kWidth, top.top() + kBezelRadius));
    p.drawPath(rim);
    p.restore();
}

void drawScrew(QPainter& p, QPointF c, double slotDegrees)
{
    constexpr double r = 8.5;

    // Countersink the head sits in.
    p.setPen(Qt::NoPen);
    QRadialGradient sink(c, r + 1.5);
    sink.setColorAt(0.75, QColor(90, 98, 112, 200));
    sink.setColorAt(1.0, QColor(90, 98, 112, 0));
    p.setBrush(sink);
    p.drawEllipse(c, r + 1.5, r + 1.5);

    QRadialGradient head(c, r, c + QPointF(-3, -3.5));
    head.setColorAt(0.0, QColor(236, 240, 245));
    head.setColorAt(0.55, QColor(180, 188, 198));
    head.setColorAt(1.0, QColor(112, 120, 132));
    p.setBrush(head);
    p.setPen(QPen(QColor(88, 95, 108), 0.8));
    p.drawEllipse(c, r, r);

    // The slot: a dark cut with its lower lip catching the light.
    const QPointF along = bearing(slotDegrees + 90) * (r - 1.8);
    const QPointF down(0.0, 0.8);
    p.setPen(QPen(QColor(226, 231, 238, 200), 1.0, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(c - along + down, c + along + down);
    p.setPen(QPen(QColor(58, 64, 74), 1.8, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(c - along, c + along);
}

void drawRecess(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(56, 64, 74));
    p.drawRoundedRect(kRecess, 3, 3);

    // Walls of the recess: the upper and left ones throw shadow into it,
    // the lower and right ones face the light.
    p.save();
    QPainterPath hole;
    hole.addRoundedRect(kRecess, 3, 3);
    p.setClipPath(hole);
    QPainterPath inner;
    inner.addRoundedRect(kRecess.adjusted(-6, -6, 0, 0), 3, 3);
    softShadow(p, QPainterPath().united(hole).subtracted(inner.translated(3.5, 3.5)), QPointF(0, 0), 3, 190);
    p.setPen(QPen(QColor(150, 160, 176), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(kRecess.left() + 3, kRecess.bottom() - 0.6),
               QPointF(kRecess.right() - 2, kRecess.bottom() - 0.6));
    p.drawLine(QPointF(kRecess.right() - 0.6, kRecess.top() + 4), QPointF(kRecess.right() - 0.6, kRecess.bottom() - 2));
    p.restore();

    // A thin dark edge where the bezel top breaks into the recess.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(96, 104, 118), 1.0));
    p.drawRoundedRect(kRecess.adjusted(-0.5, -0.5, 0.5, 0.5), 3.5, 3.5);
}

void drawDial(QPainter& p)
{
    QPainterPath disc;
    disc.addEllipse(kDialCentre, kDialRadius, kDialRadius);
    p.save();
    p.setClipRect(kRecess);  // the dial nearly touches the walls; keep its shadow inside
    softShadow(p, disc, QPointF(0.5, 1.5), 2, 120);
    p.restore();

    QRadialGradient slate(kDialCentre, kDialRadius, kDialCentre + QPointF(-20, -26));
    slate.setColorAt(0.0, QColor(66, 74, 78));
    slate.setColorAt(0.7, QColor(60, 67, 70));
    slate.setColorAt(1.0, QColor(52, 58, 62));
    p.setPen(Qt::NoPen);
    p.setBrush(slate);
    p.drawPath(disc);

    // Bevelled rim: dark outer edge, faint light line just inside it.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(34, 39, 43), 1.2));
    p.drawEllipse(kDialCentre, kDialRadius - 0.6, kDialRadius - 0.6);
    p.setPen(QPen(QColor(110, 120, 126, 90), 1.0));
    p.drawEllipse(kDialCentre, kDialRadius - 2.0, kDialRadius - 2.0);
}

void drawTicks(QPainter& p)
{
    for (int deg = 0; deg < 360; deg += 10) {
        const bool major = deg % 30 == 0;
        const double from = major ? 90 : 93;
        const double to = major ? 102 : 101;
        p.setPen(QPen(Qt::white, major ? 2.0 : 1.3, Qt::SolidLine, Qt::FlatCap));
        const QPointF u = bearing(deg);
        p.drawLine(kDialCentre + u * from, kDialCentre + u * to);
    }
}

QFont numeralFont()
{
    // Loaded from the file when it is there, so the picture does not change
    // with whatever the font configuration prefers for "DejaVu Sans".
    const QString file = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    QString family = QStringLiteral("DejaVu Sans");
    if (QFile::exists(file)) {
        const int id = QFontDatabase::addApplicationFont(file);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            family = families.first();
    }
    QFont font(family);
    font.setBold(true);
    font.setPixelSize(17);
    // DejaVu is a wide face; drawn a little tighter, the three-digit numbers
    // at the sides keep clear of the knob and of each other.
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.7);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    if (!QFontInfo(font).family().contains(QStringLiteral("DejaVu")))
        std::fprintf(stderr, "warning: DejaVu Sans Bold not found, numerals use %s\n",
                     qPrintable(QFontInfo(font).family()));
    return font;
}

void drawNumerals(QPainter& p)
{
    const QFont font = numeralFont();
    // Each numeral is pushed in until its box clears this circle, so the
    // wide ones at the sides sit closer to the centre than "0" at the top.
    constexpr double clearRadius = 87.5;

    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int deg = 0; deg < 360; deg += 30) {
        QPainterPath glyphs;
        glyphs.addText(0, 0, font, QString::number(deg));
        const QRectF box = glyphs.boundingRect();
        const QPointF u = bearing(deg);
        const double reach = std::abs(u.x()) * box.width() / 2 + std::abs(u.y()) * box.height() / 2;
        const QPointF centre = kDialCentre + u * (clearRadius - reach);
        p.drawPath(glyphs.translated(centre - box.center()));
    }
}

void drawKnob(QPainter& p)
{
    constexpr double r = 18.5;
    QPainterPath disc;
    disc.addEllipse(kDialCentre, r, r);
    softShadow(p, disc, QPointF(1.5, 2.5), 3, 170);

    // Light from the upper left, so the knob darkens towards the lower right.
    QRadialGradient body(kDialCentre, r * 1.15, kDialCentre + QPointF(-6.5, -7.5));
    body.setColorAt(0.0, QColor(222, 225, 229));
    body.setColorAt(0.45, QColor(168, 172, 178));
    body.setColorAt(1.0, QColor(88, 92, 98));
    p.setBrush(body);
    p.setPen(QPen(QColor(58, 62, 68), 1.0));
    p.drawPath(disc);

    // Glint on the upper-left shoulder.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 110), 1.2, Qt::SolidLine, Qt::RoundCap));
    const QRectF arc(kDialCentre.x() - r + 2.5, kDialCentre.y() - r + 2.5, 2 * r - 5, 2 * r - 5);
    p.drawArc(arc, 100 * 16, 70 * 16);
}

QImage drawFace(int scale)
{
    QImage image(kWidth * scale, kHeight * scale, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);

    drawPanel(p);
    drawBezel(p);
    const double slotAngles[] = {25, -40, 70, -5};
    const QPointF screws[] = {{18, 69}, {291, 69}, {18, 239}, {291, 239}};
    for (int i = 0; i < 4; ++i)
        drawScrew(p, screws[i], slotAngles[i]);
    drawRecess(p);
    drawDial(p);
    drawTicks(p);
    drawNumerals(p);
    drawKnob(p);
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const std::optional<QDir> outDir = OutputDirFromArguments();
    if (!outDir)
        return 2;
    const QDir& out = *outDir;

    const struct {
        const char* name;
        int scale;
    } outputs[] = {{"compass_face.png", 1}, {"compass_face@2x.png", 2}};
    for (const auto& o : outputs) {
        const QString path = out.filePath(QString::fromLatin1(o.name));
        if (!drawFace(o.scale).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("wrote %s\n", qPrintable(path));
    }
    return 0;
}
