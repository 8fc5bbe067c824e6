#pragma once
// Where the main window opens.
#include <QPoint>
#include <QRect>
#include <QSize>

// The top-left corner that centres a window of `size` in a screen's free
// area, moved back inside it where the window is larger than that area: the
// title bar and the left edge with the system menu come first, so a window
// too big for a small or highly scaled screen can still be moved and closed.
QPoint CentredTopLeft(QSize size, QRect available);
