// Every text of both windows and their boxes must read on what is drawn
// behind it, whatever colours the desktop sets: a dark scheme's light text
// must not land on the layout's silver or white.
#include "common/Colours.h"
#include "app/TForm1.h"
#include "app/TListBox.h"
#include "common/ErrorBox.h"
#include "map/TForm2.h"
#include "support/DataFolder.h"
#include "support/Modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QColor kSilver(192, 192, 192);

// The place files, and an empty map picture, which is read without a word.
struct Folder : DataFolder {
    Folder() { Write("ColorMap.bmp", ""); }
};

QPalette Scheme(const QColor& window, const QColor& text, const QColor& base, const QColor& button,
                const QColor& highlight, const QColor& onHighlight, const QColor& disabledText)
{
    QPalette p;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor shown = g == QPalette::Disabled ? disabledText : text;
        p.setColor(g, QPalette::Window, window);
        p.setColor(g, QPalette::WindowText, shown);
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::AlternateBase, base);
        p.setColor(g, QPalette::Text, shown);
        p.setColor(g, QPalette::Button, button);
        p.setColor(g, QPalette::ButtonText, shown);
        p.setColor(g, QPalette::Highlight, highlight);
        p.setColor(g, QPalette::HighlightedText, onHighlight);
    }
    return p;
}

// Breeze Dark's and Windows' High Contrast Black's own colours.
QPalette BreezeDark()
{
    return Scheme(QColor(0x20, 0x23, 0x26), QColor(0xfc, 0xfc, 0xfc), QColor(0x14, 0x16, 0x18),
                  QColor(0x29, 0x2c, 0x30), QColor(0x3d, 0xae, 0xe9), QColor(0xfc, 0xfc, 0xfc),
                  QColor(0x6e, 0x71, 0x75));
}
QPalette HighContrastBlack()
{
    return Scheme(Qt::black, Qt::white, Qt::black, Qt::black, QColor(0x1a, 0xeb, 0xff), Qt::black,
                  QColor(0x3f, 0xf2, 0x3f));
}

// The application's palette for the life of a test.
class DesktopScheme {
public:
    explicit DesktopScheme(const QPalette& scheme) : before_(QApplication::palette())
    {
        QApplication::setPalette(scheme);
    }
    ~DesktopScheme() { QApplication::setPalette(before_); }

private:
    QPalette before_;
};

struct Drawn {
    QPalette::ColorRole text;
    QPalette::ColorRole background;
};

// What lies behind a control that paints no background of its own.
QColor BackgroundBehind(const QWidget* w, QPalette::ColorGroup group)
{
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p->autoFillBackground())
            return p->palette().color(group, p->backgroundRole());
    return w->window()->palette().color(group, QPalette::Window);
}

// Each text the control draws: the colour of the text and of what is behind it.
void ExpectReadable(const QWidget* w, const QString& what)
{
    std::vector<Drawn> texts;
    bool ownBackground = true;
    if (qobject_cast<const QLabel*>(w)) {
        texts = {{QPalette::WindowText, QPalette::Window}};
        ownBackground = w->autoFillBackground();
    } else if (qobject_cast<const QLineEdit*>(w)) {
        texts = {{QPalette::Text, QPalette::Base}};
    } else if (qobject_cast<const QAbstractButton*>(w)) {
        texts = {{QPalette::ButtonText, QPalette::Button}};
    } else if (qobject_cast<const QListWidget*>(w)) {
        texts = {{QPalette::Text, QPalette::Base}, {QPalette::HighlightedText, QPalette::Highlight}};
    } else if (qobject_cast<const QScrollBar*>(w)) {
        texts = {{QPalette::ButtonText, QPalette::Button}, {QPalette::WindowText, QPalette::Window}};
    }
    ASSERT_FALSE(texts.empty()) << what.toStdString();
    // A window behind another, or a list without the focus, is drawn inactive.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const Drawn& d : texts) {
            const QColor text = w->palette().color(group, d.text);
            const QColor behind = ownBackground ? w->palette().color(group, d.background) : BackgroundBehind(w, group);
            EXPECT_GE(ContrastRatio(text, behind), 4.5)
                << what.toStdString() << ": " << text.name().toStdString() << " on " << behind.name().toStdString()
                << (group == QPalette::Active ? " (active)" : " (inactive)");
        }
    }
}

// Where Talvane keeps the desktop's palette, only what it draws on the
// layout's own backgrounds is its to answer for: the labels.
enum class Texts { All, OnLayoutBackgrounds };

void ExpectEveryTextReadable(const QWidget* window, Texts which = Texts::All)
{
    int checked = 0;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        const bool text =
            qobject_cast<const QLabel*>(w) ||
            (which == Texts::All && (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractButton*>(w) ||
                                     qobject_cast<const QListWidget*>(w) || qobject_cast<const QScrollBar*>(w)));
        // The picture under the compass is a label without text.
        if (!text || (qobject_cast<const QLabel*>(w) && !static_cast<const QLabel*>(w)->pixmap().isNull()))
            continue;
        ExpectReadable(w, window->objectName() + "." + w->objectName());
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// A box the handler opens, looked at while it is up.
void ExpectBoxReadable(const std::function<void()>& open)
{
    ModalAnswerer answer;
    bool looked = false;
    answer.whileShown = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        looked = true;
        for (const QWidget* w : box->findChildren<QWidget*>())
            if ((qobject_cast<const QLabel*>(w) && !static_cast<const QLabel*>(w)->text().isEmpty()) ||
                qobject_cast<const QAbstractButton*>(w))
                ExpectReadable(w, box->windowTitle() + " box: " + w->metaObject()->className());
    };
    open();
    EXPECT_TRUE(looked);
}

struct SchemeCase {
    const char* name;
    QPalette scheme;
    bool highContrastReported;
};

class EveryScheme : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(EveryScheme, EveryTextReadsOnWhatIsBehindIt)
{
    const SchemeCase& c = GetParam();
    Folder folder;
    DesktopScheme scheme(c.scheme);
    Globals g;
    TForm1 form1(g);
    TForm2 form2(g);
    if (c.highContrastReported) {
        form1.ApplyColours(ColoursFor(c.scheme, true));
        form2.ApplyColours(ColoursFor(c.scheme, true));
    }
    // A route computed, so the heading and every result field hold text.
    form1.PickEndpoint(100000, 100000, QStringLiteral("Florennes"));
    form1.PickEndpoint(103000, 104000, QStringLiteral("Dinant"));
    form1.ComputeButtonClick();
    ASSERT_EQ(form1.HeadingLabel->text(), "37");
    form1.AirfieldListBox->setCurrentRow(0);

    ExpectEveryTextReadable(&form1);
    ExpectEveryTextReadable(&form2);
    if (!c.highContrastReported) {
        ExpectBoxReadable([&] { ShowErrorBox(&form1, QStringLiteral("Invalid floating point operation")); });
        ExpectBoxReadable([&] {
            form1.FromXEdit->setText(QStringLiteral("12a"));
            form1.FromXEditExit();
        });
    }

    // Disabled controls need not reach the ratio, but must look disabled.
    const QPalette& p = form1.ComputeButton->palette();
    EXPECT_NE(p.color(QPalette::Disabled, QPalette::ButtonText), p.color(QPalette::Active, QPalette::ButtonText));

    // A contrast theme is the user's choice: its colours replace the layout's.
    if (c.highContrastReported) {
        EXPECT_EQ(form1.palette().color(QPalette::Window), c.scheme.color(QPalette::Window));
        EXPECT_EQ(form1.HeadingLabel->palette().color(QPalette::Window), c.scheme.color(QPalette::Base));
        EXPECT_EQ(form2.MapPanel->palette().color(QPalette::Window), c.scheme.color(QPalette::Window));
        EXPECT_EQ(ColoursFor(c.scheme, true).dialog, c.scheme);
    }
}

INSTANTIATE_TEST_SUITE_P(Colours, EveryScheme,
                         ::testing::Values(SchemeCase{"BreezeDark", BreezeDark(), false},
                                           // Wine shows the colours, but does not report the theme.
                                           SchemeCase{"HighContrastColoursOnly", HighContrastBlack(), false},
                                           SchemeCase{"HighContrastReported", HighContrastBlack(), true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Colours, LightSchemeKeepsTheLayoutsColoursAndNothingElse)
{
    Folder folder;
    Globals g;
    TForm1 form1(g);
    TForm2 form2(g);
    const QPalette desktop = QApplication::palette();
    EXPECT_EQ(form1.palette().color(QPalette::Window), kSilver);
    EXPECT_EQ(form1.HeadingLabel->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(form2.palette().color(QPalette::Window), kSilver);
    EXPECT_EQ(form2.Label1->palette().color(QPalette::Window), QColor(Qt::white));
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
        const auto role = QPalette::ColorRole(r);
        if (role == QPalette::Window)
            continue;
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            EXPECT_EQ(form1.palette().color(group, role), desktop.color(group, role)) << r;
            EXPECT_EQ(form1.HeadingLabel->palette().color(group, role), desktop.color(group, role)) << r;
        }
    }
    ExpectEveryTextReadable(&form1, Texts::OnLayoutBackgrounds);
    ExpectEveryTextReadable(&form2, Texts::OnLayoutBackgrounds);
}

TEST(Colours, WindowsFollowASchemeChangedWhileTheyAreOpen)
{
    Folder folder;
    Globals g;
    TForm1 form1(g);
    TForm2 form2(g);
    {
        DesktopScheme scheme(BreezeDark());
        ExpectEveryTextReadable(&form1);
        ExpectEveryTextReadable(&form2);
    }
    EXPECT_EQ(form1.palette().color(QPalette::Button), QApplication::palette().color(QPalette::Button));
}

TEST(Colours, ContrastRatioIsWcags)
{
    EXPECT_DOUBLE_EQ(ContrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(Qt::white, Qt::black), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(kSilver, kSilver), 1.0);
    // A dark scheme's text on the layout's backgrounds.
    EXPECT_NEAR(ContrastRatio(Qt::white, kSilver), 1.82, 0.01);
    EXPECT_NEAR(ContrastRatio(QColor(0xfc, 0xfc, 0xfc), kSilver), 1.77, 0.01);
    EXPECT_NEAR(ContrastRatio(QColor(0xfc, 0xfc, 0xfc), Qt::white), 1.03, 0.01);
}

}  // namespace
