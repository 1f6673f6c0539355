/*
 * Maps the image's pixel format to a page layout, moves the image into a storage object and builds
 * the page on that. Page::Row later asks the storage for each row, so the engine's row spacing
 * stays hidden from the page's users.
 */
#include "page_of_bitmap.h"

#include <memory>
#include <stdexcept>
#include <utility>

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

// The engine's image, its rows RowLen apart.
class BitmapStorage : public PixelStorage {
 public:
  explicit BitmapStorage(TKVBitmap&& bitmap) : fBitmap(std::move(bitmap)) {}
  // Page::Row has checked y against the page's height, which is the image's own.
  uint8_t* RowData(int y) override { return fBitmap.Scanline(y); }

 private:
  TKVBitmap fBitmap;
};

}  // namespace

Page PageOfBitmap(TKVBitmap&& bitmap, int xDpi, int yDpi, int number) {
  // Size and format are read before the image is moved away. An image without a format throws
  // here, while the caller still owns it.
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  const PixelLayout layout = LayoutOf(bitmap.PixelFormat());
  // A source that reports no resolution gets the usual screen one.
  Page page(width, height, layout, xDpi > 0 ? xDpi : 72, yDpi > 0 ? yDpi : 72, number,
            std::make_unique<BitmapStorage>(std::move(bitmap)));
  return page;
}

}  // namespace korvel::sdk
