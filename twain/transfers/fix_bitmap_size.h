// Cropping a buffered transfer's image to the area for which strips arrived.
#pragma once

#include "twain/connection/grec.h"

// Only with kvtcCropBufferedTransferImage and once a strip has been
// received; the corners of ReceivedRect are inclusive.
void FixBitmapSize(TGrec& grec);

namespace korvel::engine {

// ReceivedRect before any strip arrives.
inline constexpr RECT kNothingReceived{2147483647, 2147483647, 0, 0};

// Whether a strip has been written into the image since ReceivedRect was reset.
inline bool RowsReceived(const TGrec& grec) {
  return grec.ReceivedRect.top != kNothingReceived.top;
}

}  // namespace korvel::engine
