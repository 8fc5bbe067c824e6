#pragma once
// The instrument face the compass needle is drawn over. The picture is made
// by tools/make_compass_face and built into the program as a resource.
#include <QPixmap>

// Picture as sized for the main window: 311×308 device-independent pixels,
// centre of the dial at (155,155).
inline constexpr int kCompassFaceWidth = 311;
inline constexpr int kCompassFaceHeight = 308;

// The face for a screen with the given density; the double-size drawing is
// used for anything denser than 1 so it is scaled down, never blown up.
QPixmap LoadCompassFace(qreal devicePixelRatio);

// The face for the application's primary screen.
QPixmap LoadCompassFace();
