#pragma once
// The colours both windows and their message boxes are drawn in. The layout
// fixes two backgrounds, the silver window and the white box behind the
// heading, and was drawn with black text on them. A desktop whose palette
// carries dark text keeps its own palette around them; a dark scheme's light
// text would vanish on silver, so there the windows keep the classic light
// colours the layout was chosen with. A high-contrast theme is the user's
// own choice for reading at all: there the desktop's colours win
// everywhere, the layout's backgrounds included.
#include <QColor>
#include <QPalette>

#include <functional>

class QObject;

inline const QColor kLayoutSilver(192, 192, 192);

struct LayoutColours {
    QPalette window;  // the windows and their controls, on the layout's silver
    QPalette box;  // a text on the layout's white box: the heading
    QPalette scrollBar;  // the map's scroll bars, in the highlight colour
    QPalette dialog;  // the message boxes, which have no background of the layout's
};

// WCAG 2's contrast ratio of two colours, from 1 (the same) to 21.
double ContrastRatio(const QColor& a, const QColor& b);

LayoutColours ColoursFor(const QPalette& desktop, bool highContrast);

// The colours for the desktop as it is now: its palette, and whether it
// reports a high-contrast theme.
LayoutColours DesktopColours();

// Calls `apply` with the desktop's colours now, and again whenever the
// desktop's palette changes, for as long as `owner` lives.
void FollowDesktopColours(QObject* owner, std::function<void(const LayoutColours&)> apply);
