// The per-image callback of multi-image and modeless acquisitions.
#pragma once

#include <cstdint>
#include <functional>

class TKVBitmap;
class TIOParams;

// Called once per image of a multi-image or modeless acquisition. The image is
// freed as soon as the callback returns; the callback may store another
// parameters record in IOParams.
using TKVMultiCallBack =
    std::function<void(TKVBitmap* Bitmap, TIOParams*& IOParams, int32_t ImDpiX, int32_t ImDpiY)>;
