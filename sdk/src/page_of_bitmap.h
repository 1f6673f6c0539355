// A delivered image copied into a page of the API's layout.
#pragma once

#include "image/bitmap.h"
#include "korvel/page.h"

namespace korvel::sdk {

// Colour comes from the engine as blue, green, red and leaves as red,
// green, blue; the other layouts are copied as they are.
Page PageOfBitmap(const TKVBitmap& bitmap, int xDpi, int yDpi, int number);

}  // namespace korvel::sdk
