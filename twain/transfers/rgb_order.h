// Colour images in the source's red, green, blue order, for a parameters
// object that asks for it (SetRgbOrder) in a multi-image acquisition.
#pragma once

#include "image/bitmap.h"
#include "twain/connection/grec.h"

namespace korvel::engine {

// Whether this acquisition's colour images keep the source's order.
bool KeepsRgbOrder(const TGrec& grec);
// A 24-bit image of blue, green, red (from a DIB or a file) turned to red,
// green, blue; other formats are left as they are.
void TurnToRgbOrder(TKVBitmap& image);

}  // namespace korvel::engine
