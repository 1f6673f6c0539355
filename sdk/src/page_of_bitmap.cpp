#include "page_of_bitmap.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace korvel::sdk {
namespace {

PixelLayout LayoutOf(TKVPixelFormat format) {
  switch (format) {
    case kv1g:
      return PixelLayout::Lineart1;
    case kv8g:
      return PixelLayout::Gray8;
    case kv16g:
      return PixelLayout::Gray16;
    case kv24RGB:
      return PixelLayout::Rgb8;
    case kv48RGB:
      return PixelLayout::Rgb16;
    case kvNone:
      break;
  }
  throw std::invalid_argument("image without pixel format");
}

}  // namespace

Page PageOfBitmap(const TKVBitmap& bitmap, int xDpi, int yDpi, int number) {
  // A source that reports no resolution gets the usual screen one.
  Page page(bitmap.Width(), bitmap.Height(), LayoutOf(bitmap.PixelFormat()), xDpi > 0 ? xDpi : 72,
            yDpi > 0 ? yDpi : 72, number);
  const bool swap = bitmap.PixelFormat() == kv24RGB;
  for (int y = 0; y < page.Height(); ++y) {
    const uint8_t* from = bitmap.Scanline(y);
    const std::span<uint8_t> to = page.Row(y);
    if (!swap) {
      std::memcpy(to.data(), from, to.size());
      continue;
    }
    for (size_t x = 0; x + 2 < to.size(); x += 3) {
      to[x] = from[x + 2];
      to[x + 1] = from[x + 1];
      to[x + 2] = from[x];
    }
  }
  return page;
}

}  // namespace korvel::sdk
