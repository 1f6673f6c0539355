/*
 * Holds the process-wide default resolution, 300 until set, and resets TIOParams. A reset copies
 * the current default, so later changes reach an object only at its next reset.
 */
#include "image/io_params.h"

#include <atomic>

namespace {
std::atomic<int32_t> gDefaultDpi{300};
}  // namespace

int32_t DefaultDpi() { return gDefaultDpi.load(); }
void SetDefaultDpi(int32_t dpi) { gDefaultDpi.store(dpi); }

void TIOParams::SetDefaultParams() {
  fDpiX = DefaultDpi();
  fDpiY = DefaultDpi();
  fWidth = 0;
  fHeight = 0;
  fOriginalWidth = 0;
  fOriginalHeight = 0;
  fBitsPerSample = 8;
  fSamplesPerPixel = 3;
  fFilename.clear();
  fNativePixelFormat = false;
  fColorMap.clear();
}
