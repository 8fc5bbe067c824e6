#pragma once
// The one font of both windows. Their layout gives every label and field a
// fixed place, so the text must be drawn in the face it was measured in:
// Liberation Sans, which has the widths of the face the layout was drawn
// for and is carried inside the program. Nothing depends on what fonts the
// machine has.
#include <QFont>

inline constexpr const char* kLayoutFontFamily = "Liberation Sans";

// The layout's face at a pixel size; the first call makes the bundled faces
// known to Qt, so it needs the application object.
QFont LayoutFont(int pixelSize, bool bold);
