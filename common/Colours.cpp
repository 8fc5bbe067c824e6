#include "common/Colours.h"

#include "fileaccess/FileAccess.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QStyleHints>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// WCAG 2's level AA for text.
constexpr double kReadable = 4.5;

double Luminance(const QColor& c)
{
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

void SetInEveryGroup(QPalette& palette, QPalette::ColorRole role, const QColor& color)
{
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, role, color);
}

// Each group's role takes that group's colour of another role.
void CopyRole(QPalette& palette, QPalette::ColorRole to, QPalette::ColorRole from)
{
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, to, palette.color(group, from));
}

// A palette built from one colour leaves some roles to be filled in from
// the application's, a dark scheme's selection among them: every role here
// is its own.
QPalette EveryRoleSet(QPalette palette)
{
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            if (role != QPalette::NoRole)
                palette.setBrush(group, QPalette::ColorRole(role), palette.brush(group, QPalette::ColorRole(role)));
    return palette;
}

bool DesktopReportsHighContrast()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 10, 0)
    if (QGuiApplication::styleHints()->accessibility()->contrastPreference() == Qt::ContrastPreference::HighContrast)
        return true;
#endif
    // Qt before 6.10 passes on no contrast setting; Windows says it itself.
    return SystemHighContrast();
}

// Qt tells a change of the application's palette, a new desktop scheme
// among them, to the application object alone.
class PaletteWatcher : public QObject {
public:
    PaletteWatcher(QObject* owner, std::function<void(const LayoutColours&)> apply)
        : QObject(owner), apply_(std::move(apply))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
            apply_(DesktopColours());
        return false;
    }

private:
    std::function<void(const LayoutColours&)> apply_;
};

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

LayoutColours ColoursFor(const QPalette& desktop, bool highContrast)
{
    LayoutColours c;
    if (highContrast) {
        c.dialog = desktop;
        c.window = desktop;
        c.box = desktop;
        CopyRole(c.box, QPalette::Window, QPalette::Base);
        CopyRole(c.box, QPalette::WindowText, QPalette::Text);
    } else {
        // Qt's classic palette from the one colour: black text, white fields,
        // a navy selection.
        const bool carriesLayout =
            ContrastRatio(desktop.color(QPalette::Active, QPalette::WindowText), kLayoutSilver) >= kReadable;
        c.dialog = carriesLayout ? desktop : EveryRoleSet(QPalette(kLayoutSilver));
        c.window = c.dialog;
        SetInEveryGroup(c.window, QPalette::Window, kLayoutSilver);
        c.box = c.window;
        SetInEveryGroup(c.box, QPalette::Window, Qt::white);
    }
    // The bars in the highlight colour, their arrows in the text drawn on it.
    c.scrollBar = c.window;
    const QColor highlight = c.window.color(QPalette::Active, QPalette::Highlight);
    const QColor onHighlight = c.window.color(QPalette::Active, QPalette::HighlightedText);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        c.scrollBar.setColor(group, QPalette::Window, highlight);
        c.scrollBar.setColor(group, QPalette::Button, highlight);
        c.scrollBar.setColor(group, QPalette::WindowText, onHighlight);
        c.scrollBar.setColor(group, QPalette::ButtonText, onHighlight);
    }
    return c;
}

LayoutColours DesktopColours() { return ColoursFor(QGuiApplication::palette(), DesktopReportsHighContrast()); }

void FollowDesktopColours(QObject* owner, std::function<void(const LayoutColours&)> apply)
{
    apply(DesktopColours());
    new PaletteWatcher(owner, std::move(apply));
}
