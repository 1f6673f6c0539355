// A delivered image as a page of the API's layout.
#pragma once

#include "image/bitmap.h"
#include "korvel/page.h"

namespace korvel::sdk {

// The page takes the image's memory over, so a page costs no copy; colour
// comes from the engine in red, green, blue order already (the parameters'
// RgbOrder).
Page PageOfBitmap(TKVBitmap&& bitmap, int xDpi, int yDpi, int number);

}  // namespace korvel::sdk
