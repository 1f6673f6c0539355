// The page: an image that owns its rows, in the layouts the API documents.
#include "korvel/page.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace korvel {

int BitsPerPixel(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Lineart1:
      return 1;
    case PixelLayout::Gray8:
      return 8;
    case PixelLayout::Gray16:
      return 16;
    case PixelLayout::Rgb8:
      return 24;
    case PixelLayout::Rgb16:
      return 48;
  }
  throw std::invalid_argument("unknown pixel layout");
}

Page::Page(int width, int height, PixelLayout layout, double xDpi, double yDpi, int number)
    : fWidth(width),
      fHeight(height),
      fLayout(layout),
      fXDpi(xDpi),
      fYDpi(yDpi),
      fNumber(number),
      fRowBytes(0) {
  if (width < 0 || height < 0) {
    throw std::invalid_argument("page size " + std::to_string(width) + " x " +
                                std::to_string(height) + " is negative");
  }
  if (!(xDpi > 0) || !(yDpi > 0)) throw std::invalid_argument("page resolution is not positive");
  fRowBytes = (static_cast<std::size_t>(width) * BitsPerPixel(layout) + 7) / 8;
  fPixels.resize(fRowBytes * static_cast<std::size_t>(height));
}

std::span<const uint8_t> Page::Row(int y) const {
  if (y < 0 || y >= fHeight) {
    throw std::out_of_range("row " + std::to_string(y) + " is outside the page");
  }
  return {fPixels.data() + fRowBytes * static_cast<std::size_t>(y), fRowBytes};
}

std::span<uint8_t> Page::Row(int y) {
  const std::span<const uint8_t> row = std::as_const(*this).Row(y);
  return {const_cast<uint8_t*>(row.data()), row.size()};
}

}  // namespace korvel
