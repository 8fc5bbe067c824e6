// The bundled Talvane Sans is Liberation Sans cut down to Windows-1252. The
// cut must not show: every kept character, and real text with its kerning,
// must come out in the same pixels and widths as from the full face. The
// full face comes from the machine (fonts-liberation2, or fonts-liberation
// on Debian 13), so those checks skip where it is missing; what the subset
// holds is checked everywhere.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include "common/LayoutFont.h"

namespace {

// Windows-1252 at 0x80-0x9F; the five unassigned bytes have no character.
constexpr char32_t kCp1252High[] = {
    0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
    0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178,
};

QList<char32_t> PrintableCp1252()
{
    QList<char32_t> all;
    for (char32_t c = 0x20; c <= 0x7E; ++c)
        all.append(c);
    for (char32_t c = 0xA0; c <= 0xFF; ++c)
        all.append(c);
    for (char32_t c : kCp1252High)
        all.append(c);
    return all;
}

struct Face {
    int pixelSize;
    bool bold;
    // The desktop's fontconfig picks the hinting; full hinting runs the
    // font's own instructions, which the cut must carry over intact.
    QFont::HintingPreference hinting;
};
// The windows' sizes: 11-pixel labels and fields, the map window's 16-pixel
// bold, and both doubled on a high-density screen.
constexpr Face kFaces[] = {
    {11, false, QFont::PreferDefaultHinting}, {11, true, QFont::PreferDefaultHinting},
    {16, true, QFont::PreferDefaultHinting},  {22, false, QFont::PreferDefaultHinting},
    {22, true, QFont::PreferDefaultHinting},  {11, false, QFont::PreferFullHinting},
    {11, true, QFont::PreferFullHinting},     {16, true, QFont::PreferFullHinting},
    {22, false, QFont::PreferFullHinting},    {22, true, QFont::PreferFullHinting},
};

std::string Describe(const Face& face)
{
    return std::to_string(face.pixelSize) + (face.bold ? " px bold" : " px regular") +
           (face.hinting == QFont::PreferFullHinting ? ", full hinting" : "");
}

QFont SubsetFont(const Face& face)
{
    QFont f = LayoutFont(face.pixelSize, face.bold);
    f.setHintingPreference(face.hinting);
    return f;
}

// Registers the full faces once; false when the machine lacks them.
// Liberation Sans 2.1.5, which the subset was cut from: Debian 12 ships it in
// fonts-liberation2, Debian 13 in fonts-liberation (whose folder on Debian 12
// holds the older 1.07, which must not be compared with). The revision in the
// font's head table tells them apart.
constexpr const char* kFullFontDirs[] = {"/usr/share/fonts/truetype/liberation2",
                                         "/usr/share/fonts/truetype/liberation"};
constexpr quint32 kFullFontRevision = 0x00021999;  // 2.1.5, as the font stores it

bool IsTheFullFace(const QString& path)
{
    const QByteArray head = QRawFont(path, 12).fontTable("head");
    if (head.size() < 8)
        return false;
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
    return (quint32(b[4]) << 24 | quint32(b[5]) << 16 | quint32(b[6]) << 8 | quint32(b[7])) == kFullFontRevision;
}

// The folder that holds both full faces, or an empty string.
QString FullFaceDir()
{
    for (const char* dir : kFullFontDirs) {
        bool both = true;
        for (const char* name : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"})
            both = both && IsTheFullFace(QString::fromLatin1(dir) + u'/' + QString::fromLatin1(name));
        if (both)
            return QString::fromLatin1(dir);
    }
    return {};
}

bool FullFacesAvailable()
{
    static const bool available = [] {
        const QString dir = FullFaceDir();
        if (dir.isEmpty())
            return false;
        for (const char* name : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"})
            if (QFontDatabase::addApplicationFont(dir + u'/' + QString::fromLatin1(name)) < 0)
                return false;
        return true;
    }();
    return available;
}

QFont FullFont(const Face& face)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(face.pixelSize);
    f.setBold(face.bold);
    f.setHintingPreference(face.hinting);
    return f;
}

// Black antialiased text on white, with room around it for overhangs; the
// canvas is sized from the full face so a width change shows as a mismatch.
QImage Draw(const QFont& font, const QFont& sizedBy, const QString& text)
{
    const QFontMetrics metrics(sizedBy);
    const int pad = metrics.height();
    QImage image(metrics.horizontalAdvance(text) + 2 * pad, 2 * pad + metrics.height(),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(pad, pad + metrics.ascent(), text);
    return image;
}

TEST(TalvaneSans, HoldsExactlyThePrintableWindows1252Characters)
{
    for (bool bold : {false, true}) {
        const QRawFont raw = QRawFont::fromFont(LayoutFont(16, bold));
        ASSERT_TRUE(raw.isValid());
        EXPECT_EQ(raw.familyName(), "Talvane Sans");
        EXPECT_EQ(raw.styleName(), bold ? "Bold" : "Regular");
        for (char32_t c : PrintableCp1252())
            EXPECT_TRUE(raw.supportsCharacter(c)) << "U+" << std::hex << uint32_t(c) << (bold ? " bold" : "");
        // Beyond the code page: Latin Extended-A, Greek, Cyrillic, the fi
        // ligature's own code point and the byte 0x81 read as Latin-1.
        for (char32_t c : {0x0100, 0x0391, 0x0410, 0xFB01, 0x0081})
            EXPECT_FALSE(raw.supportsCharacter(c)) << "U+" << std::hex << uint32_t(c) << (bold ? " bold" : "");
    }
}

TEST(TalvaneSans, DrawsEveryCharacterAsTheFullFace)
{
    if (!FullFacesAvailable())
        GTEST_SKIP() << "Liberation Sans 2.1.5 is in none of /usr/share/fonts/truetype/liberation2 or liberation"
                        " (scripts/install-deps.sh installs fonts-liberation2, fonts-liberation on Debian 13)";
    for (const Face& face : kFaces) {
        const QFont full = FullFont(face);
        const QFont subset = SubsetFont(face);
        // Two different files must answer, or the comparison proves nothing.
        ASSERT_EQ(QFontInfo(full).family(), "Liberation Sans");
        ASSERT_EQ(QFontInfo(subset).family(), "Talvane Sans");
        ASSERT_NE(Draw(full, full, QStringLiteral("A")), Draw(full, full, QStringLiteral(" ")));

        QStringList differ;
        for (char32_t c : PrintableCp1252()) {
            const QString text = QString::fromUcs4(&c, 1);
            if (Draw(subset, full, text) != Draw(full, full, text))
                differ << QStringLiteral("U+%1").arg(uint32_t(c), 4, 16, QLatin1Char('0'));
        }
        EXPECT_TRUE(differ.isEmpty()) << Describe(face) << ": " << differ.join(u' ').toStdString();
    }
}

TEST(TalvaneSans, MeasuresAndDrawsRealTextAsTheFullFace)
{
    if (!FullFacesAvailable())
        GTEST_SKIP() << "Liberation Sans 2.1.5 is in none of /usr/share/fonts/truetype/liberation2 or liberation"
                        " (scripts/install-deps.sh installs fonts-liberation2, fonts-liberation on Debian 13)";
    // Labels, place names with their accents, and kerning pairs (AV, To, Yo,
    // quotes around a word) that a single character would never show.
    const QString texts[] = {
        QStringLiteral("Kilometers:"),
        QStringLiteral("K\u00f6ln"),
        QStringLiteral("M\u00f6nchengladbach, D\u00fcsseldorf, J\u00fclich"),
        QStringLiteral("Gie\u00dfen, Li\u00e8ge, \u00c9tain, Saint-Vith"),
        QStringLiteral("AVATAR To Yo We LT P. \u201cWay\u201d \u2013 7\u00b0 \u20ac1"),
        QStringLiteral("ROUTE TOTAL  12.5 Miles  0:42"),
    };
    for (const Face& face : kFaces) {
        const QFont full = FullFont(face);
        const QFont subset = SubsetFont(face);
        for (const QString& text : texts) {
            const std::string where = Describe(face) + ", \"" + text.toStdString() + "\"";
            EXPECT_EQ(QFontMetrics(subset).horizontalAdvance(text), QFontMetrics(full).horizontalAdvance(text))
                << where;
            EXPECT_EQ(QFontMetricsF(subset).horizontalAdvance(text), QFontMetricsF(full).horizontalAdvance(text))
                << where;
            EXPECT_TRUE(Draw(subset, full, text) == Draw(full, full, text)) << where;
        }
        EXPECT_EQ(QFontMetrics(subset).height(), QFontMetrics(full).height()) << Describe(face);
        EXPECT_EQ(QFontMetrics(subset).ascent(), QFontMetrics(full).ascent()) << Describe(face);
    }
}

}  // namespace
