/*
 * Copies a view's bitmap pixel by pixel, so the result is 24-bit whatever the bitmap's own pixel
 * format, and cuts such an image down to its leading rows.
 */
#include "view_image.h"

#include <algorithm>

namespace e2e {

korvel::test::Image FromView(TKorvelView& view) {
  const TKVBitmap& bitmap = view.Bitmap();
  korvel::test::Image image;
  image.width = bitmap.Width();
  image.height = bitmap.Height();
  image.bitsPerPixel = 24;
  image.rowBytes = static_cast<uint32_t>(image.width) * 3;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      const TKVRGB p = bitmap.Pixel(x, y);
      image.data.insert(image.data.end(), {p.r, p.g, p.b});
    }
  }
  return image;
}

korvel::test::Image FirstRows(korvel::test::Image image, int32_t rows) {
  // A count past the end keeps the whole image, a negative one no row.
  image.height = std::clamp(rows, 0, image.height);
  image.data.resize(static_cast<size_t>(image.height) * image.rowBytes);
  return image;
}

}  // namespace e2e
