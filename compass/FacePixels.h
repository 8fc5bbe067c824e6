#pragma once
// The compass face pictures as ready pixels, generated at build time from
// assets/compass_face.png and assets/compass_face@2x.png by face_pixels:
// QImage::Format_RGB32 rows, top row first, kCompassFaceWidth (or twice it)
// pixels each with no padding.
#include "compass/CompassFace.h"

// The face for dense screens is the bulk of the program's data, and at one
// scale it is never read. In an ELF section of its own it lies past the data
// that every start-up reads, so the kernel, which maps a file's pages in
// blocks around each one read, does not map it alongside. PE files cap a
// section's alignment at 8 KiB, and Windows reads them its own way, so
// there it stays where the compiler puts it.
#if defined(__ELF__)
#define TALVANE_FACE_2X_PLACEMENT __attribute__((section("talvane_face_2x"), aligned(65536)))
#else
#define TALVANE_FACE_2X_PLACEMENT
#endif

extern const unsigned char kCompassFacePixels[];
extern const unsigned char kCompassFacePixels2x[];
