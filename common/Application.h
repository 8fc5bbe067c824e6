#pragma once
// Who the program is: the title of its windows, its taskbar entry and its
// error boxes, and the desktop entry that gives it its icon.
inline constexpr const char* kApplicationTitle = "Talvane";
inline constexpr const char* kDesktopFileName = "io.github.talvane.Talvane";
