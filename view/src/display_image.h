// The image converted for the screen.
#pragma once

#include <QImage>
#include <cstdint>

#include "image/bitmap.h"

namespace kvview {

// Every pixel as 32-bit RGB.
QImage ToDisplayImage(const TKVBitmap& bitmap);
// Reduced to width x height (not above the image's size), each screen pixel
// the average of the image pixels it covers; read in one pass.
QImage ShrinkToDisplay(const TKVBitmap& bitmap, int32_t width, int32_t height);

}  // namespace kvview
