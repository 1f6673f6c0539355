#include "image/io_params.h"

void TIOParams::SetDefaultParams() {
  fDpiX = 96;
  fDpiY = 96;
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
