// The rows of an image as the file formats store their samples.
#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap.h"

namespace kvimage {

struct TSampleLayout {
  int32_t samples = 0;  // 1 grey, 3 red, green, blue
  int32_t bits = 0;     // 1, 8 or 16 per sample
};

TSampleLayout SampleLayoutOf(TKVPixelFormat format);

enum class TWordOrder { native, bigEndian };

// One row in red, green, blue order at the image's own depth; 1-bit rows
// as they are (most significant bit first, 1 = white).
void PackedRow(const TKVBitmap& bitmap, int32_t y, TWordOrder order, std::vector<uint8_t>& out);
// One row at 8 bits per sample: 1-bit pixels as 0 or 255, 16-bit samples
// by their high byte.
void EightBitRow(const TKVBitmap& bitmap, int32_t y, std::vector<uint8_t>& out);

}  // namespace kvimage
