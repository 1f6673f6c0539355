// The file formats the image is saved in, each encoded into memory.
#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap.h"

namespace kvimage {

struct TResolution {
  int32_t x = 0;
  int32_t y = 0;
};

using TBytes = std::vector<uint8_t>;

TBytes EncodePng(const TKVBitmap& bitmap, TResolution dpi);
TBytes EncodeTiff(const TKVBitmap& bitmap, TResolution dpi);
TBytes EncodeJpeg(const TKVBitmap& bitmap, TResolution dpi);
TBytes EncodePdf(const TKVBitmap& bitmap, TResolution dpi);

}  // namespace kvimage
