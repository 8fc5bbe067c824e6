// make_map <outdir>: draws ColorMap.bmp, the background picture of the route
// map, from the coordinates in MapSource.h and PlacesSource.h. Airfields and
// bridges are left off on purpose: the program draws its own markers there,
// and a second symbol underneath would only blur them.

#include "MapSource.h"
#include "PlacesSource.h"
#include "Projection.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <vector>

namespace {

constexpr int W = kMapWidth;
constexpr int H = kMapHeight;

// Keeps the fraction of a pixel, for outlines, rivers and labels. Grid lines, town dots and the
// squares kept free for markers go through column() and row() instead, since they have to sit on
// whole pixels.
QPointF toPixel(LatLon p) { return {pixelX(metresX(p.lon)), pixelY(metresZ(p.lat))}; }

// The X scale alone is used for both directions, so a radius in kilometres gives a true circle in
// pixels. With a MapScaleX of 250, one kilometre would be 4 pixels.
double pixelsPerKm() { return 1000.0 / MapScaleX; }

// ------------------------------------------------------------ noise

// A fixed hash rather than a random generator, so the picture is the same
// byte for byte on every machine and every run.
double lattice(int x, int y, std::uint32_t seed)
{
    // Casting to unsigned first makes negative cell numbers and overflowing products wrap in a
    // defined way, which the repeatable picture depends on.
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The low 24 bits divided by their largest value give 0 to 1, both ends included.
    return (h & 0xffffffu) / double(0xffffff);
}

// Blends the four lattice values around the point. The weights flatten out at the cell borders, so
// neighbouring cells join without a visible crease, and the result stays within 0 to 1.
double valueNoise(double x, double y, std::uint32_t seed)
{
    // floor, not a plain cast: a cast rounds -0.3 to 0, which would make fx negative and break the
    // blend left of zero.
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = lattice(x0, y0, seed), b = lattice(x0 + 1, y0, seed);
    const double c = lattice(x0, y0 + 1, seed), d = lattice(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Adds four layers of noise, each about twice as fine and half as strong as the one before. The
// strengths sum to 0.9375, and dividing by that sum brings the result back to 0 to 1. Layers use
// seed to seed + 3, so callers' seeds must lie at least 4 apart to stay unrelated, as 3, 11, 31,
// 57 and 97 do.
double fbm(double x, double y, std::uint32_t seed)
{
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < 4; ++o) {
        sum += amp * valueNoise(x, y, seed + o);
        norm += amp;
        // Slightly more than 2, because with exactly 2 the cell corners of one layer would fall on
        // those of the next and the grid could show through.
        x *= 2.03;
        y *= 2.03;
        amp *= 0.5;
    }
    return sum / norm;
}

double smoothstep(double e0, double e1, double v)
{
    const double t = std::clamp((v - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// ------------------------------------------------------------ ground

struct Rgb {
    // Channels run from 0 to 255 but stay fractional, so the chain of mixes in paintGround is
    // rounded only once, when the pixel is written.
    double r, g, b;
};

// t is not clamped here; callers pass 0 to 1. Plain and hills mixed at 0.5 give 227, 224, 190.
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Coverage of the upland polygon, softened so the plain fades into the
// hills over a few kilometres instead of along a hard edge.
std::vector<float> uplandField()
{
    QImage mask(W, H, QImage::Format_Grayscale8);
    mask.fill(0);
    {
        // The braces end the painter before the pixels are read back below.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        QPolygonF poly;
        for (const auto& ll : kUplandEdge)
            poly << toPixel(ll);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255));
        p.drawPolygon(poly);
    }
    std::vector<float> f(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            f[y * W + x] = mask.constScanLine(y)[x] / 255.0f;

    // Three passes of a 29-pixel running average come close to a Gaussian blur and spread the edge
    // by up to 42 pixels. Rows and columns are averaged separately, which costs 58 reads per pixel
    // and pass instead of 841.
    const int radius = 14;
    std::vector<float> tmp(W * H);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Past the border the edge pixel is repeated, so the divisor is right everywhere
                // and hills that reach the edge of the map do not fade there.
                float s = 0;
                for (int k = -radius; k <= radius; ++k)
                    s += f[y * W + std::clamp(x + k, 0, W - 1)];
                // Written to a second buffer, because averaging in place would feed already
                // blurred pixels into the next sum.
                tmp[y * W + x] = s / (2 * radius + 1);
            }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float s = 0;
                for (int k = -radius; k <= radius; ++k)
                    s += tmp[std::clamp(y + k, 0, H - 1) * W + x];
                f[y * W + x] = s / (2 * radius + 1);
            }
    }
    return f;
}

// Full density out to 55 % of the radius, then fading to nothing at the radius itself. For a 10 km
// patch, a point 7.75 km from the centre gets half the density. The radius must be above zero.
double patchWeight(const Patch& patch, double px, double py)
{
    const QPointF c = toPixel(patch.centre);
    const double d = std::hypot(px - c.x(), py - c.y()) / (patch.radiusKm * pixelsPerKm());
    return patch.density * (1.0 - smoothstep(0.55, 1.0, d));
}

// Colours each pixel in layers, where a later one covers an earlier one: plain or hills, woods,
// fens, towns, then the mottling. The image must have 32 bits per pixel, since its rows are
// written as QRgb.
void paintGround(QImage& img)
{
    const std::vector<float> upland = uplandField();
    const Rgb plain{228, 232, 200};
    const Rgb hills{226, 216, 180};
    const Rgb forest{184, 202, 152};
    const Rgb forestDark{170, 192, 140};
    const Rgb heath{208, 196, 186};
    const Rgb town{222, 208, 196};

    const double featureScale = 1.0 / (6.0 * pixelsPerKm());  // woods a few km across
    for (int y = 0; y < H; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < W; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double up = upland[y * W + x];
            Rgb c = mix(plain, hills, up);

            // Scattered woods cover a small share of the plain and more of the hills, 0.06 rising
            // to 0.36. A named forest can only raise this; taking the maximum keeps overlapping
            // patches from adding up.
            double density = 0.06 + 0.30 * up;
            for (const auto& patch : kForests)
                density = std::max(density, patchWeight(patch, px, py));
            const double n = fbm(px * featureScale, py * featureScale, 11);
            // fbm bunches around one half; stretching it makes the density a
            // fair share of ground under trees.
            const double spread = std::clamp((n - 0.5) * 2.6 + 0.5, 0.0, 1.0);
            // Trees stand where the noise falls below the density, with a narrow soft edge. At
            // density 0.36 a spread of 0.33 or less is full wood, 0.36 is half and 0.39 or more is
            // open ground.
            const double wood = smoothstep(-0.03, 0.03, density - spread);
            const double grain = fbm(px * 0.35, py * 0.35, 97);
            c = mix(c, mix(forest, forestDark, grain), wood);

            const double fenNoise = fbm(px * featureScale * 2, py * featureScale * 2, 31);
            const double fenWeight = patchWeight(kHighFens, px, py);
            const double fen = fenWeight - std::clamp((fenNoise - 0.5) * 2.6 + 0.5, 0.0, 1.0);
            // The last factor keeps heath inside the fens. Outside them fenWeight is 0, and
            // wherever the noise is also 0 the middle factor alone would give one half and leave
            // specks of heath all over the map.
            c = mix(c, heath, 0.85 * smoothstep(-0.03, 0.03, fen) * smoothstep(0.0, 0.1, fenWeight));

            double built = 0;
            for (const auto& u : kUrban) {
                const QPointF uc = toPixel(u.centre);
                const double d = std::hypot(px - uc.x(), py - uc.y()) / (u.radiusKm * pixelsPerKm());
                // Shifts the distance by up to 0.4 either way, so a town gets a ragged outline
                // instead of a circle: its colour may end at 0.55 of the radius in one place and
                // reach 1.35 in another.
                const double wobble = 0.8 * (fbm(px * 0.09, py * 0.09, 57) - 0.5);
                built = std::max(built, 1.0 - smoothstep(0.8, 0.95, d + wobble));
            }
            c = mix(c, town, 0.85 * built);

            // A faint mottling keeps the large flat areas from looking empty.
            const double tone = 1.0 + 0.035 * (fbm(px * 0.02, py * 0.02, 3) - 0.5);
            // Adding 0.5 before the cast rounds to the nearest whole value. The brightest channel
            // at present, 232, reaches about 236 after mottling; the clamp matters once a brighter
            // colour is used, because qRgb keeps only the low 8 bits of each channel.
            line[x] = qRgb(std::clamp(int(c.r * tone + 0.5), 0, 255), std::clamp(int(c.g * tone + 0.5), 0, 255),
                           std::clamp(int(c.b * tone + 0.5), 0, 255));
        }
    }
}

// ------------------------------------------------------------ lines

// Catmull-Rom through the written-down points: rivers bend, they do not kink.
QPainterPath smoothPath(std::span<const LatLon> points)
{
    std::vector<QPointF> p;
    for (const auto& ll : points)
        p.push_back(toPixel(ll));
    // Needs at least one point, as front() on an empty list is undefined.
    QPainterPath path(p.front());
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        // The first and last points stand in for their missing neighbours, so the curve still
        // starts and ends exactly on the written points.
        const QPointF p0 = p[i == 0 ? 0 : i - 1];
        const QPointF p1 = p[i];
        const QPointF p2 = p[i + 1];
        const QPointF p3 = p[std::min(i + 2, p.size() - 1)];
        // Each control point lies a sixth of the way along the chord between the neighbours on
        // either side, so adjoining pieces share a tangent. With p0 (0,0), p1 (60,0) and p2
        // (120,60), the first control point is (80,10).
        path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
    }
    return path;
}

// The width in pixels also sets the stroke in the water mask and the distance of the river's name,
// so a change here moves labels too.
double waterWidth(Water kind)
{
    switch (kind) {
    case Water::MainRiver:
        return 3.4;
    case Water::River:
        return 2.0;
    case Water::Stream:
        return 1.3;
    case Water::Canal:
        return 1.5;
    }
    return 1.0;
}

const QColor kWater(70, 128, 190);
const QColor kWaterLabel(40, 90, 150);

void paintGrid(QPainter& p)
{
    // Drawn on whole pixels so the lines stay one pixel sharp; the columns
    // and rows are the ones the program computes for those coordinates.
    const QColor line(70, 70, 60, 30);
    // Coordinates are metres, so this is a line every 10 km. Zero and the far edge are left out.
    for (std::int32_t x = 10000; x < kFrameMaxX; x += 10000)
        p.fillRect(QRect(column(x), 0, 1, H), line);
    for (std::int32_t z = 10000; z < kFrameMaxZ; z += 10000)
        p.fillRect(QRect(0, row(z), W, 1), line);
}

void paintFrontiers(QPainter& p)
{
    // Each frontier needs at least one point. The points are joined by straight lines, unlike the
    // rivers: first a wide faint band, then the dashes on top of it.
    for (const auto& f : kFrontiers) {
        QPainterPath path;
        path.moveTo(toPixel(f.front()));
        for (const auto& ll : f.subspan(1))
            path.lineTo(toPixel(ll));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(150, 90, 140, 45), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
        QPen dash(QColor(130, 80, 125, 200), 1.3, Qt::CustomDashLine, Qt::FlatCap, Qt::RoundJoin);
        // Dash lengths count in pen widths, so at 1.3 the long dash is 7.8 pixels and the short
        // one about 2. Changing the width stretches the pattern.
        dash.setDashPattern({6, 2.5, 1.5, 2.5});
        p.setPen(dash);
        p.drawPath(path);
    }
}

void paintWater(QPainter& p, QImage& waterMask)
{
    // Every line is drawn a second time into the mask, which placeTownNames later reads to keep
    // names off the water. The mask must be black on entry.
    QPainter m(&waterMask);
    m.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // Each line once, even where two names share it.
    std::vector<const LatLon*> drawn;
    for (const auto& w : kWaterways) {
        // Lines count as the same when they share one array of points; a copy with equal
        // coordinates would be drawn again. The first entry in the table decides the kind, and so
        // the width and colour.
        if (std::find(drawn.begin(), drawn.end(), w.points.data()) != drawn.end())
            continue;
        drawn.push_back(w.points.data());
        const QPainterPath path = smoothPath(w.points);
        const double width = waterWidth(w.kind);
        if (w.kind == Water::MainRiver) {
            // A pale bank, 1.1 pixels wide on each side, laid under the main river.
            p.setPen(QPen(QColor(200, 220, 236), width + 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(path);
        }
        QColor colour = kWater;
        if (w.kind == Water::Canal)
            colour = QColor(95, 140, 185);
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
        // One pixel wider on each side than the visible water, so names keep a little distance
        // from it.
        m.setPen(QPen(Qt::white, width + 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        m.drawPath(path);
    }
}

// ------------------------------------------------------------ text

QFont font(const char* family, double pixels, bool bold = false, bool italic = false, double spacing = 0)
{
    QFont f(QString::fromLatin1(family));
    // Qt takes whole pixel sizes, so a fraction is cut off: 11.8 becomes 11.
    f.setPixelSize(static_cast<int>(pixels));
    f.setBold(bold);
    f.setItalic(italic);
    if (spacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Text with a soft halo, so a name stays readable over rivers and woods.
void haloText(QPainter& p, QPointF baseline, const QString& text, const QFont& f, QColor ink, QColor halo,
              double haloWidth = 3.0)
{
    // The outline is stroked first and then filled, so only the outer half of the halo shows: 1.5
    // pixels for a width of 3. The painter's pen and brush are left changed.
    QPainterPath path;
    path.addText(baseline, f, text);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(halo, haloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(path);
}

// Shared area in square pixels; boxes that merely touch count as 0.
double overlap(const QRectF& a, const QRectF& b)
{
    const QRectF i = a.intersected(b);
    return i.isEmpty() ? 0.0 : i.width() * i.height();
}

int countWater(const QImage& waterMask, const QRectF& r)
{
    int n = 0;
    // Grown to whole pixels, then cut to the mask, so a box that sticks out of the picture never
    // reads beyond the rows. A box wholly outside gives an empty rectangle and a count of 0.
    const QRect ir = r.toAlignedRect().intersected(waterMask.rect());
    for (int y = ir.top(); y <= ir.bottom(); ++y) {
        const uchar* s = waterMask.constScanLine(y);
        // The threshold skips the faintest edge pixels left by antialiasing.
        for (int x = ir.left(); x <= ir.right(); ++x)
            n += s[x] > 64;
    }
    return n;
}

// One town's result. The list keeps the order of kTowns, and paintTowns finds the name by that
// index.
struct Placed {
    QPointF dot;
    QPointF baseline;
    QRectF box;
};

// Greedy placement: each name takes the first of eight spots around its dot
// that covers no other name, dot, airfield or bridge, and as little water as
// possible. With 38 towns this is enough; nothing smarter is needed.
std::vector<Placed> placeTownNames(const QFont& f, const QImage& waterMask, std::vector<QRectF>& taken)
{
    const QFontMetricsF fm(f);
    std::vector<Placed> placed;
    // All dots and markers are reserved before the first name is placed; otherwise an early name
    // could settle on the dot of a town later in the table.
    for (const auto& t : kTowns) {
        const GamePos g = toGame(t.lat, t.lon);
        taken.push_back(QRectF(column(g.X) - 3.0, row(g.Z) - 3.0, 7, 7));
    }
    for (const auto& a : kAirfields) {
        const GamePos g = toGame(a.lat, a.lon);
        taken.push_back(QRectF(column(g.X) - 7.0, row(g.Z) - 7.0, 15, 15));
    }
    for (const auto& b : kBridges) {
        const GamePos g = toGame(b.lat, b.lon);
        taken.push_back(QRectF(column(g.X) - 3.0, row(g.Z) - 3.0, 7, 7));
    }

    const QRectF inside(2, 2, W - 4, H - 4);
    for (const auto& t : kTowns) {
        const GamePos g = toGame(t.lat, t.lon);
        const QPointF dot(column(g.X) + 0.5, row(g.Z) + 0.5);
        const QString name = QString::fromLatin1(t.name);
        const double w = fm.horizontalAdvance(name);
        const double asc = fm.ascent() - 1, desc = fm.descent();
        // The box below adds a margin of 1 pixel, so it starts 3.5 pixels from the dot, exactly
        // where the dot's own reserved square ends. A smaller gap would make each name collide
        // with its own town.
        const double gap = 4.5;
        // Baselines for right, left, above, below and the four diagonals.
        const QPointF spots[] = {
            {dot.x() + gap, dot.y() + asc / 2 - 1},      {dot.x() - gap - w, dot.y() + asc / 2 - 1},
            {dot.x() + 2, dot.y() - gap - desc},         {dot.x() + 2, dot.y() + gap + asc},
            {dot.x() - w / 2, dot.y() - gap - desc},     {dot.x() - w / 2, dot.y() + gap + asc},
            {dot.x() - w - 2, dot.y() - gap - desc + 1}, {dot.x() - w - 2, dot.y() + gap + asc - 1},
        };
        double best = 1e18;
        Placed choice{};
        // The table runs right, left, upper right, lower right, centred above, centred below,
        // upper left, lower left.
        for (std::size_t i = 0; i < std::size(spots); ++i) {
            const QRectF box(spots[i].x() - 1, spots[i].y() - asc - 1, w + 2, asc + desc + 2);
            // Costs are ranked by size: leaving the picture, then covering something, then water,
            // then position in the table. A later spot costs 3 more and a water pixel 4, so a
            // single wet pixel on the right already sends the name to a dry left side. Since even
            // the worst sum stays far below the starting value of best, some spot is always
            // chosen.
            double cost = i * 3.0;
            if (!inside.contains(box))
                cost += 1e9;
            for (const auto& r : taken)
                cost += 1000 * overlap(box, r);
            // Names placed so far are checked here, because they join `taken` only after the loop;
            // adding them earlier as well would count them twice.
            for (const auto& pl : placed)
                cost += 1000 * overlap(box, pl.box);
            cost += 4.0 * countWater(waterMask, box);
            if (cost < best) {
                best = cost;
                choice = {dot, spots[i], box};
            }
        }
        placed.push_back(choice);
    }
    for (const auto& pl : placed)
        taken.push_back(pl.box);
    return placed;
}

void paintTowns(QPainter& p, const std::vector<Placed>& placed)
{
    // Must be the same font and size that main passes to placeTownNames, or the names will not fit
    // the boxes measured for them.
    const QFont f = font("DejaVu Sans", 11);
    // All dots come first, so that no dot is painted over a name.
    for (const auto& pl : placed) {
        p.setPen(QPen(QColor(255, 255, 250), 1.4));
        p.setBrush(QColor(60, 40, 40));
        p.drawEllipse(pl.dot, 2.8, 2.8);
    }
    for (std::size_t i = 0; i < placed.size(); ++i)
        haloText(p, placed[i].baseline, QString::fromLatin1(kTowns[i].name), f, QColor(35, 30, 30),
                 QColor(255, 255, 248, 220));
}

// Point and direction at a fraction of the path's length.
void pointAlong(const QPainterPath& path, double t, QPointF& at, double& degrees)
{
    // Equal steps in Qt's percentage are not equal distances along a curve, so the fraction of the
    // length is converted first.
    const double pct = path.percentAtLength(path.length() * t);
    at = path.pointAtPercent(pct);
    degrees = -path.angleAtPercent(pct);  // painter angles grow clockwise
    // Brings the angle into the range above -180 up to 180, which the upright test in
    // paintWaterNames expects: 270 becomes -270 and then 90.
    if (degrees <= -180)
        degrees += 360;
}

void paintWaterNames(QPainter& p, std::vector<QRectF>& taken)
{
    const QFont f = font("DejaVu Serif", 10, false, true);
    const QFont big = font("DejaVu Serif", 12, false, true, 1.0);
    for (const auto& w : kWaterways) {
        // An entry without a label is drawn as water but gets no name.
        if (!w.label)
            continue;
        const QFont& use = w.kind == Water::MainRiver ? big : f;
        const QFontMetricsF fm(use);
        const QString text = QString::fromUtf8(w.label);
        QPointF at;
        double angle;
        pointAlong(smoothPath(w.points), w.labelAt, at, angle);
        // A positive side means left of the line, looking from its first point towards its last.
        // Turning the text by 180 degrees swaps above and below, so the sign flips with it and the
        // name stays on the chosen bank: 120 degrees becomes -60.
        double side = w.labelSide;
        if (angle > 90 || angle < -90) {  // keep the name upright
            angle += angle > 0 ? -180 : 180;
            side = -side;
        }
        const double off = waterWidth(w.kind) / 2 + 2.5;
        p.save();
        p.translate(at);
        p.rotate(angle);
        const double width = fm.horizontalAdvance(text);
        const double y = side > 0 ? -off - fm.descent() : off + fm.ascent() - 2;
        haloText(p, QPointF(-width / 2, y), text, use, kWaterLabel, QColor(240, 246, 250, 200), 2.6);
        // Has to happen before restore(), while the painter still holds the shift and rotation
        // that map the text box into the picture. The result is an upright rectangle, so a
        // slanting name reserves more room than its letters fill.
        taken.push_back(p.transform().mapRect(QRectF(-width / 2, y - fm.ascent(), width, fm.height())));
        p.restore();
    }
}

void paintAreaNames(QPainter& p, std::vector<QRectF>& taken)
{
    // Area names stand exactly where the table puts them and are not tested against anything;
    // their boxes only make the town names give way. Letter spacing grows with the size, 5 pixels
    // for a 20-pixel name.
    for (const auto& a : kAreaNames) {
        const bool isCountry = a.kind == AreaKind::Country;
        const QFont f = isCountry ? font("DejaVu Sans", a.pixels, true, false, a.pixels / 4)
                                  : font("DejaVu Serif", a.pixels, false, true, a.pixels / 4);
        const QString text = QString::fromUtf8(a.text);
        const QFontMetricsF fm(f);
        const QPointF c = toPixel(a.centre);
        const double width = fm.horizontalAdvance(text);
        const QPointF base(c.x() - width / 2, c.y() + fm.ascent() / 2 - 1);
        const QColor ink = isCountry ? QColor(125, 80, 120, 160) : QColor(100, 85, 55, 175);
        haloText(p, base, text, f, ink, QColor(255, 255, 245, 80), 2.0);
        taken.push_back(QRectF(base.x(), base.y() - fm.ascent(), width, fm.ascent() + fm.descent()));
    }
}

// ------------------------------------------------------------ margins

void paintGridNumbers(QPainter& p)
{
    const QFont f = font("DejaVu Sans", 8);
    const QFontMetricsF fm(f);
    const QColor ink(80, 80, 70, 190), halo(245, 245, 235, 200);
    // Only every second grid line is numbered, in kilometres: 20000 metres prints as 20.
    for (std::int32_t x = 20000; x < kFrameMaxX; x += 20000) {
        const QString s = QString::number(x / 1000);
        haloText(p, QPointF(column(x) + 2, fm.ascent() + 1), s, f, ink, halo, 2);
    }
    for (std::int32_t z = 20000; z < kFrameMaxZ; z += 20000) {
        const QString s = QString::number(z / 1000);
        haloText(p, QPointF(3, row(z) - 2), s, f, ink, halo, 2);
    }
}

// Shared by main, which reserves the area before town names are placed, and by paintLegend, which
// fills it. It stays 8 pixels clear of the right and bottom edges.
QRectF legendBox() { return QRectF(W - 172, H - 92, 164, 84); }

void paintLegend(QPainter& p)
{
    const QRectF box = legendBox();
    p.setPen(QPen(QColor(120, 110, 90), 1));
    p.setBrush(QColor(250, 248, 238, 225));
    p.drawRoundedRect(box, 4, 4);

    const QFont title = font("DejaVu Serif", 14, true);
    const QFont small = font("DejaVu Sans", 9);
    p.setPen(QColor(50, 45, 40));
    p.setFont(title);
    p.drawText(QPointF(box.left() + 10, box.top() + 20), QStringLiteral("Kormund"));
    p.setFont(small);
    p.drawText(QPointF(box.left() + 10, box.top() + 34), QStringLiteral("Meuse to Rhine"));
    p.drawText(QPointF(box.left() + 10, box.top() + 47), QStringLiteral("grid squares of 10 km"));

    // Scale bar: 20 km in two halves.
    const double km10 = 10 * pixelsPerKm();
    // The bar is as long as the map scale makes it, while the box has a fixed width, so a change
    // of scale or box size needs a look at whether 20 km still fits.
    const double x0 = box.left() + 10, y0 = box.top() + 62;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 45, 40));
    p.drawRect(QRectF(x0, y0, km10, 4));
    p.setBrush(QColor(250, 248, 238));
    p.drawRect(QRectF(x0 + km10, y0, km10, 4));
    p.setPen(QPen(QColor(50, 45, 40), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(x0, y0, 2 * km10, 4));
    p.setFont(small);
    const QFontMetricsF fm(small);
    for (int k = 0; k <= 2; ++k) {
        const QString s = k == 2 ? QStringLiteral("20 km") : QString::number(10 * k);
        // The last label is centred on its "20" alone, so the number stands under the end of the
        // bar and "km" hangs out to the right.
        const double tx =
            x0 + k * km10 - (k == 2 ? fm.horizontalAdvance(QStringLiteral("20")) / 2 : fm.horizontalAdvance(s) / 2);
        p.drawText(QPointF(tx, y0 + 16), s);
    }

    // North arrow.
    const QPointF tip(box.right() - 20, box.top() + 14);
    QPolygonF left, right;
    // Both halves share the edge from the tip to a notch 6 pixels above the feet; one is filled
    // dark and the other light.
    left << tip << QPointF(tip.x() - 7, tip.y() + 26) << QPointF(tip.x(), tip.y() + 20);
    right << tip << QPointF(tip.x() + 7, tip.y() + 26) << QPointF(tip.x(), tip.y() + 20);
    p.setPen(QPen(QColor(50, 45, 40), 1));
    p.setBrush(QColor(50, 45, 40));
    p.drawPolygon(left);
    p.setBrush(QColor(250, 248, 238));
    p.drawPolygon(right);
    p.setFont(font("DejaVu Sans", 10, true));
    p.drawText(QRectF(tip.x() - 10, tip.y() + 26, 20, 14), Qt::AlignCenter, QStringLiteral("N"));
}

}  // namespace

// Returns 2 for wrong arguments and 1 when the picture cannot be written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_map <outdir>\n";
        return 2;
    }
    // Drawing needs fonts but no screen; this lets the tool run on a server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QImage img(W, H, QImage::Format_RGB32);
    paintGround(img);

    QImage waterMask(W, H, QImage::Format_Grayscale8);
    // A new QImage holds undefined pixels. The mask has to be cleared, while the picture does not,
    // since paintGround sets every pixel.
    waterMask.fill(0);
    {
        // The painter must be finished before the image is converted and saved, hence the block.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The order matters twice: later calls paint over earlier ones, and placeTownNames needs
        // both the mask filled by paintWater and the boxes gathered by the two name painters.
        paintGrid(p);
        paintFrontiers(p);
        paintWater(p, waterMask);
        std::vector<QRectF> taken{legendBox()};
        paintAreaNames(p, taken);
        paintWaterNames(p, taken);
        const auto placed = placeTownNames(font("DejaVu Sans", 11), waterMask, taken);
        paintTowns(p, placed);
        paintGridNumbers(p);
        paintLegend(p);
    }

    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    // With an error code this does not throw; a folder that could not be made shows up as a failed
    // save below.
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path out = dir / "ColorMap.bmp";
    // RGB888 is what makes Qt write a 24-bit BMP, the depth the game expects.
    if (!img.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(out.string()), "BMP")) {
        std::cerr << "could not write " << out << "\n";
        return 1;
    }
    return 0;
}
