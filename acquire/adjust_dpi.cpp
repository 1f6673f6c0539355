// Equalising the two resolutions of an acquired image.
#include <cmath>

#include "acquire/korvel_io.h"
#include "image/resample.h"

void TKorvelIO::AdjustDPI() {
  TKVBitmap& image = *fKVBitmap;
  const int32_t dpiX = fParams->DpiX();
  const int32_t dpiY = fParams->DpiY();
  // Equal resolutions need no work, and one below 1 is unknown and would make the scaling
  // meaningless.
  if (dpiX == dpiY || dpiX < 1 || dpiY < 1) return;
  if (image.Width() < 1 || image.Height() < 1 || fParams->Width() < 1 || fParams->Height() < 1)
    return;
  // The axis of the shorter side takes the resolution of the other axis.
  int32_t newWidth = image.Width();
  int32_t newHeight = image.Height();
  // For 2000 by 600 pixels at 200 by 100 dpi the height is shorter: 600 / 100 * 200 gives 1200
  // rows, and both resolutions become 200. A square image goes the other way and changes its
  // width.
  if (fParams->Height() < fParams->Width()) {
    newHeight = static_cast<int32_t>(std::trunc(static_cast<double>(image.Height()) / dpiY * dpiX));
    fParams->SetDpiY(dpiX);
    fParams->SetHeight(newHeight);
  } else {
    newWidth = static_cast<int32_t>(std::trunc(static_cast<double>(image.Width()) / dpiX * dpiY));
    fParams->SetDpiX(dpiY);
    fParams->SetWidth(newWidth);
  }
  if (fFilteredAdjustDPI) {
    // The filtered path converts to 24-bit RGB before resampling; the other path makes no such
    // conversion here.
    if (image.PixelFormat() != kv24RGB) image.SetPixelFormat(kv24RGB);
    image = Resample(image, newWidth, newHeight, DefaultResampleFilter());
  } else {
    image = StretchNearest(image, newWidth, newHeight);
  }
}
