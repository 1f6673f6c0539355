/*
 * Crops the bitmap of a buffered transfer to ReceivedRect when the compatibility option asks for
 * it, and leaves it alone when no strip was noted or the rectangle already covers the whole image.
 */
#include "twain/transfers/fix_bitmap_size.h"

#include <cstdio>

#include "image/bitmap.h"
#include "twain/connection/global_settings.h"
#include "twain/connection/trace_log.h"

void FixBitmapSize(TGrec& grec) {
  const RECT& r = grec.ReceivedRect;
  if (grec.fBitmap == nullptr ||
      !KVGlobalSettings().TwainCompatibilityOptions().Contains(kvtcCropBufferedTransferImage) ||
      r.left == 2147483647 || r.top == 2147483647 || r.right == 0 || r.bottom == 0) {
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%u %u %u %u", static_cast<unsigned>(r.left),
                static_cast<unsigned>(r.top), static_cast<unsigned>(r.right),
                static_cast<unsigned>(r.bottom));
  KVTW_Log("FixBitmapSize", text);
  TKVBitmap& image = *grec.fBitmap;
  // Cropping to the whole image would only copy it.
  if (r.left == 0 && r.top == 0 && r.right == image.Width() - 1 && r.bottom == image.Height() - 1) {
    // Corners are inclusive, so a full 100 by 50 image has right 99 and bottom 49.
    return;
  }
  image.Crop(r, kvWhite);
}
