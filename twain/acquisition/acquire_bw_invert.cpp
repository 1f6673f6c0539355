/*
 * Flips a one-bit image in place, so a second call would restore it.
 */
#include "twain/acquisition/acquire_bw_invert.h"

namespace korvel::engine {

void InvertBlackAndWhite(TKVBitmap& image) {
  if (image.PixelFormat() != kv1g) return;
  // Rounded up to whole bytes: a width of 10 gives 17 / 8 = 2, padding bits included.
  const int32_t bytes = (image.Width() + 7) / 8;
  for (int32_t y = 0; y < image.Height(); ++y) {
    uint8_t* row = image.Scanline(y);
    for (int32_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(~row[i]);
  }
}

}  // namespace korvel::engine
