#pragma once
// The map picture as the map window holds it: BmpDecode's pixels, read by
// Talvane's own rules rather than by whichever Qt the system has, so that a
// picture looks and fails the same on every Qt, and on the page.
#include "map/BmpDecode.h"

#include <QImage>

#include <string>

// The picture in `path`, checked as CheckBmpFile does and decoded as Qt 6.8's
// reader gives it, on any Qt: 32-bit pixels, with alpha where colour masks
// give it. An empty file gives a null picture and no error.
// Throws BmpLoadError for every fault.
QImage LoadBmpFile(const std::string& path);
