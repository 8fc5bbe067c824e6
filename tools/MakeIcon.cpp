// Draws Talvane's application icon: a compass needle on a round dial, laid
// over a square of map (land, hills, a river, a faint grid). Writes the
// PNG sizes that desktops look up in the hicolor theme, and the same drawing
// as an SVG for the scalable slot:
//
//   QT_QPA_PLATFORM=offscreen make_icon <output dir>
//
//   talvane-<N>.png  for N in 16 22 24 32 48 64 128 192 256 512
//   talvane.svg
//
// The drawing is built once as a list of filled outlines in a 512 × 512
// frame; the PNGs paint that list and the SVG prints it as path data, so the
// two can never drift apart. Below 32 px a second, plainer list is used:
// thin grid lines and ticks turn to grey mush at that size, and the needle
// and ring have to be thicker to stay readable.
#include "tools/OutputDir.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTextStream>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <vector>

namespace {

constexpr double kFrame = 512;
constexpr double kPi = 3.14159265358979323846;
// The needle points north-east: a heading rather than plain north says
// "course to fly", and a diagonal stays clean on the pixel grid at 16 px.
constexpr double kNeedleBearing = 45;

const QColor kBorder(0x2f, 0x4a, 0x3a);
const QColor kLand(0xd4, 0xe6, 0xb5);
const QColor kHills(0xe8, 0xd2, 0x9c);
const QColor kGrid(0x8f, 0xaa, 0x80);
const QColor kWater(0x4a, 0x8f, 0xd0);
const QColor kDialFace(0xfb, 0xfa, 0xf4);
const QColor kInk(0x23, 0x30, 0x3d);
const QColor kNorth(0xd2, 0x2f, 0x27);

struct Shape {
    QPainterPath path;
    QColor fill;
};

struct Style {
    double tileInset;  // margin between the frame and the tile
    double tileRadius;
    double borderWidth;
    double dialRadius;
    double ringWidth;
    double needleLength;
    double needleHalfWidth;
    double hubRadius;
    bool detail;  // grid lines and the four ticks
};

constexpr Style kLarge{32, 80, 16, 158, 20, 140, 42, 17, true};
constexpr Style kSmall{0, 96, 32, 178, 38, 158, 58, 0, false};

QPointF onBearing(QPointF centre, double degrees, double distance)
{
    const double a = degrees * kPi / 180.0;
    return centre + QPointF(std::sin(a), -std::cos(a)) * distance;
}

QPainterPath roundedSquare(double inset, double radius)
{
    QPainterPath p;
    p.addRoundedRect(QRectF(inset, inset, kFrame - 2 * inset, kFrame - 2 * inset), radius, radius);
    return p;
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath p;
    p.addPolygon(QPolygonF(QList<QPointF>(points)));
    p.closeSubpath();
    return p;
}

QPainterPath strokeOf(const QPainterPath& line, double width)
{
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(Qt::FlatCap);
    s.setJoinStyle(Qt::RoundJoin);
    return s.createStroke(line).simplified();
}

std::vector<Shape> buildIcon(const Style& st)
{
    std::vector<Shape> shapes;
    const QPainterPath outer = roundedSquare(st.tileInset, st.tileRadius);
    const QPainterPath land =
        roundedSquare(st.tileInset + st.borderWidth, std::max(0.0, st.tileRadius - st.borderWidth));
    shapes.push_back({outer, kBorder});
    shapes.push_back({land, kLand});

    // Upland in the north-east corner, as on the sample map east of the Rhine.
    shapes.push_back(
        {land.intersected(polygon({{250, 0}, {512, 0}, {512, 300}, {420, 250}, {360, 170}, {300, 120}})), kHills});

    if (st.detail) {
        for (double at : {kFrame / 3, 2 * kFrame / 3}) {
            shapes.push_back(
                {land.intersected(polygon({{at - 3, 0}, {at + 3, 0}, {at + 3, kFrame}, {at - 3, kFrame}})), kGrid});
            shapes.push_back(
                {land.intersected(polygon({{0, at - 3}, {kFrame, at - 3}, {kFrame, at + 3}, {0, at + 3}})), kGrid});
        }
    }

    // A river from the west edge down to the south edge, passing under the
    // dial so that only its two ends show, as a map would.
    QPainterPath river(QPointF(-20, 300));
    river.cubicTo(QPointF(90, 310), QPointF(150, 380), QPointF(170, 540));
    shapes.push_back({land.intersected(strokeOf(river, st.detail ? 30 : 48)), kWater});

    const QPointF c(kFrame / 2, kFrame / 2);
    QPainterPath ring;
    ring.addEllipse(c, st.dialRadius + st.ringWidth / 2, st.dialRadius + st.ringWidth / 2);
    shapes.push_back({ring, kInk});
    QPainterPath face;
    face.addEllipse(c, st.dialRadius - st.ringWidth / 2, st.dialRadius - st.ringWidth / 2);
    shapes.push_back({face, kDialFace});

    if (st.detail) {
        const double inner = st.dialRadius - st.ringWidth / 2;
        for (int k = 0; k < 4; ++k) {
            const double b = 90.0 * k;
            const double depth = k == 0 ? 40 : 26;
            const double half = k == 0 ? 16 : 10;
            shapes.push_back(
                {polygon({onBearing(c, b - half * 180 / (kPi * inner), inner),
                          onBearing(c, b + half * 180 / (kPi * inner), inner), onBearing(c, b, inner - depth)}),
                 k == 0 ? kNorth : kInk});
        }
    }

    // Two halves of a diamond, so the north half can be coloured on its own.
    const QPointF tip = onBearing(c, kNeedleBearing, st.needleLength);
    const QPointF tail = onBearing(c, kNeedleBearing + 180, st.needleLength);
    const QPointF left = onBearing(c, kNeedleBearing - 90, st.needleHalfWidth);
    const QPointF right = onBearing(c, kNeedleBearing + 90, st.needleHalfWidth);
    shapes.push_back({polygon({tail, left, right}), kInk});
    shapes.push_back({polygon({tip, right, left}), kNorth});

    if (st.hubRadius > 0) {
        QPainterPath hub;
        hub.addEllipse(c, st.hubRadius, st.hubRadius);
        shapes.push_back({hub, kDialFace});
        QPainterPath pin;
        pin.addEllipse(c, st.hubRadius / 2, st.hubRadius / 2);
        shapes.push_back({pin, kInk});
    }
    return shapes;
}

QImage renderPng(const std::vector<Shape>& shapes, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kFrame, size / kFrame);
    p.setPen(Qt::NoPen);
    for (const Shape& s : shapes) {
        p.setBrush(s.fill);
        p.drawPath(s.path);
    }
    p.end();
    return image;
}

QString number(double v)
{
    // Two decimals are far below a pixel even at 512 px; trimming zeros
    // keeps the file small and the diff of a changed drawing readable.
    QString s = QString::number(v, 'f', 2);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString pathData(const QPainterPath& path)
{
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QString xy = number(e.x) + QLatin1Char(' ') + number(e.y);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (!d.isEmpty())
                d += QLatin1String("Z ");
            d += QLatin1String("M") + xy + QLatin1Char(' ');
            break;
        case QPainterPath::LineToElement:
            d += QLatin1String("L") + xy + QLatin1Char(' ');
            break;
        case QPainterPath::CurveToElement:
            d += QLatin1String("C") + xy + QLatin1Char(' ');
            break;
        case QPainterPath::CurveToDataElement:
            d += xy + QLatin1Char(' ');
            break;
        }
    }
    return d + QLatin1Char('Z');
}

QString renderSvg(const std::vector<Shape>& shapes)
{
    QString out;
    QTextStream s(&out);
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<!-- Talvane's icon; made by tools/make_icon, edit that instead. -->\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kFrame << "\" height=\"" << kFrame
      << "\" viewBox=\"0 0 " << kFrame << ' ' << kFrame << "\">\n";
    for (const Shape& sh : shapes) {
        s << "  <path fill=\"" << sh.fill.name(QColor::HexRgb) << '"';
        if (sh.fill.alpha() != 255)
            s << " fill-opacity=\"" << number(sh.fill.alphaF()) << '"';
        if (sh.path.fillRule() == Qt::OddEvenFill)
            s << " fill-rule=\"evenodd\"";
        s << " d=\"" << pathData(sh.path) << "\"/>\n";
    }
    s << "</svg>\n";
    return out;
}

bool writeText(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = text.toUtf8();
    return f.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const std::optional<QDir> outDir = OutputDirFromArguments();
    if (!outDir)
        return 2;
    const QDir& out = *outDir;

    const std::vector<Shape> large = buildIcon(kLarge);
    const std::vector<Shape> small = buildIcon(kSmall);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 192, 256, 512}) {
        const QString path = out.filePath(QStringLiteral("talvane-%1.png").arg(size));
        if (!renderPng(size < 32 ? small : large, size).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("wrote %s\n", qPrintable(path));
    }
    const QString svg = out.filePath(QStringLiteral("talvane.svg"));
    if (!writeText(svg, renderSvg(large))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(svg));
        return 1;
    }
    std::printf("wrote %s\n", qPrintable(svg));
    return 0;
}
