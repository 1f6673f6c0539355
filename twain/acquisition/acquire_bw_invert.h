// Turning a black-and-white image of a source that keeps TWPF_VANILLA into
// the engine's 1 = white.
#pragma once

#include "image/bitmap.h"

namespace korvel::engine {

// Inverts every bit of every row of a kv1g image; other images are left alone.
void InvertBlackAndWhite(TKVBitmap& image);

}  // namespace korvel::engine
