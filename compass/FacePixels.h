#pragma once
// The compass face pictures as ready pixels, generated at build time from
// assets/compass_face.png and assets/compass_face@2x.png by face_pixels:
// QImage::Format_RGB32 rows, top row first, kCompassFaceWidth (or twice it)
// pixels each with no padding.
#include "compass/CompassFace.h"

extern const unsigned char kCompassFacePixels[];
extern const unsigned char kCompassFacePixels2x[];
