#pragma once
// The one font of both windows. Their layout gives every label and field a
// fixed place, so the text must be drawn in the face it was measured in:
// Talvane Sans, Liberation Sans cut down to Windows-1252 (all the program's
// own text) and renamed as its licence asks of a modified version. It has
// the widths of the face the layout was drawn for and is carried inside the
// program, under a name no machine's font can answer to, so the layout does
// not depend on what fonts the machine has. A place name may hold any
// character: Qt draws each one the face lacks in a system font that has it
// (font merging stays on for that).
#include <QFont>

inline constexpr const char* kLayoutFontFamily = "Talvane Sans";

// The layout's face at a pixel size; the first call makes the bundled faces
// known to Qt, so it needs the application object.
QFont LayoutFont(int pixelSize, bool bold);
