// The image converted for the screen.
#pragma once

#include <QImage>
#include <cstdint>

#include "image/bitmap.h"

namespace kvview {

// Every pixel as 32-bit RGB.
QImage ToDisplayImage(const TKVBitmap& bitmap);
// Reduced to width x height device pixels (not above the image's size), each
// the rounded average of the image pixels it covers; the image is read once,
// its rows spread over the processor's cores.
QImage ShrinkToDisplay(const TKVBitmap& bitmap, int32_t width, int32_t height);

}  // namespace kvview
