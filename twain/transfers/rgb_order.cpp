#include "twain/transfers/rgb_order.h"

#include "twain/parameters/twain_params.h"
#include "twain/transfers/swap_red_blue.h"

namespace korvel::engine {

bool KeepsRgbOrder(const TGrec& grec) {
  return grec.gmulti && grec.TWParams != nullptr && grec.TWParams->RgbOrder();
}

void TurnToRgbOrder(TKVBitmap& image) {
  if (image.PixelFormat() != kv24RGB) return;
  const auto width = static_cast<size_t>(image.Width());
  for (int32_t y = 0; y < image.Height(); ++y) SwapRedAndBlueInPlace(image.Scanline(y), width);
}

}  // namespace korvel::engine
