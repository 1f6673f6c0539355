// Changing the pixel size of an image: nearest-pixel stretch and filtered
// resampling. An alpha plane is always stretched by nearest pixel.
#pragma once

#include <cstdint>

#include "image/bitmap.h"

enum TKVResampleFilter : int32_t {
  rfFastLinear,  // bilinear interpolation between the two nearest pixels of each axis
  rfTriangle,    // linear, widened when shrinking so that every source pixel counts
  rfBox,         // average of the source pixels each target pixel covers
};

// The filter used where none is named; rfFastLinear until changed.
TKVResampleFilter DefaultResampleFilter();
void SetDefaultResampleFilter(TKVResampleFilter Filter);

// Every target pixel takes the source pixel under its centre; the format is kept.
TKVBitmap StretchNearest(const TKVBitmap& Source, int32_t NewWidth, int32_t NewHeight);

// Filtered per sample. kv1g sources give kv8g; every other format is kept.
TKVBitmap Resample(const TKVBitmap& Source, int32_t NewWidth, int32_t NewHeight,
                   TKVResampleFilter Filter);
