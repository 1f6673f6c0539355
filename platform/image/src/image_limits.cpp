/*
 * Keeps the process-wide pixel limit, atomic so that threads can read it while another sets it.
 */
#include "image/image_limits.h"

#include <atomic>
#include <string>

#include "image/image_error.h"

namespace {

std::atomic<int64_t> maxImagePixels{kvDefaultMaxImagePixels};

}  // namespace

int64_t KVMaxImagePixels() { return maxImagePixels.load(); }

void SetKVMaxImagePixels(int64_t pixels) {
  // Anything below 1 restores the default.
  maxImagePixels.store(pixels < 1 ? kvDefaultMaxImagePixels : pixels);
}

// With a limit of 100 and height 30, 100 / 30 = 3: width 3 passes, 4 throws.
void CheckImagePixels(int64_t width, int64_t height) {
  // Compared by division, so no product can overflow.
  bool fits = width >= 0 && height >= 0 && (height == 0 || width <= KVMaxImagePixels() / height);
  if (!fits)
    throw EKVImageError("Image too large: " + std::to_string(width) + "x" + std::to_string(height));
}
