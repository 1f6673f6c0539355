// Cropping to whole rows keeps the rows in place: the rows and their alpha
// are those of the image, in every format, and the image behaves as one of
// that height afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/bitmap.h"
#include "image/image_error.h"

namespace {

// Writes whole rows, padding included, with values that differ between neighbouring rows. The
// alpha value y * 16 + x is unique to its pixel because the width used here, 7, is below 16.
void FillBytes(TKVBitmap& bitmap) {
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    for (int32_t i = 0; i < bitmap.RowLen(); ++i) {
      bitmap.Scanline(y)[i] = static_cast<uint8_t>(31 * y + 7 * i + 1);
    }
    if (bitmap.HasAlphaChannel()) {
      for (int32_t x = 0; x < bitmap.Width(); ++x) bitmap.AlphaScanline(y)[x] = uint8_t(y * 16 + x);
    }
  }
}

TEST(CropToRows, KeepsTheRowsAndTheirAlphaInEveryFormat) {
  struct Rows {
    LONG top;
    LONG bottom;
  };
  for (const TKVPixelFormat format : {kv1g, kv8g, kv16g, kv24RGB, kv48RGB}) {
    for (const bool alpha : {false, true}) {
      // For nine rows these are the first four, a middle part, the last four, the whole image and
      // a single row.
      for (const Rows rows : {Rows{0, 3}, Rows{2, 5}, Rows{5, 8}, Rows{0, 8}, Rows{4, 4}}) {
        TKVBitmap image;
        // An alpha of 255 allocates no alpha plane, while 128 does.
        image.Allocate(7, 9, format, -1, alpha ? 128 : 255);
        FillBytes(image);
        // The copy is made before the crop and serves as the reference, so it must not share rows
        // with the image.
        const TKVBitmap original = image;
        image.Crop(RECT{0, rows.top, 6, rows.bottom}, kvWhite);
        const int32_t height = rows.bottom - rows.top + 1;
        ASSERT_EQ(image.Height(), height) << format;
        ASSERT_EQ(image.Width(), 7);
        ASSERT_EQ(image.HasAlphaChannel(), alpha);
        for (int32_t y = 0; y < height; ++y) {
          // RowLen takes in the padding, so the padding has to move with its row as well.
          ASSERT_EQ(std::memcmp(image.Scanline(y), original.Scanline(rows.top + y), image.RowLen()),
                    0)
              << "format " << format << ", rows " << rows.top << " to " << rows.bottom << ", row "
              << y;
          if (alpha) {
            ASSERT_EQ(std::memcmp(image.AlphaScanline(y), original.AlphaScanline(rows.top + y), 7),
                      0);
          }
        }
        // The row just past the new height existed before most of these crops, so its memory may
        // still be there, yet it must now be refused.
        EXPECT_THROW(image.Scanline(height), EKVImageError);
        // Copying has to work from the cropped height and the new first row. The last row is where
        // a wrong start or size would show.
        const TKVBitmap copy = image;
        EXPECT_EQ(
            std::memcmp(copy.Scanline(height - 1), image.Scanline(height - 1), image.RowLen()), 0);
      }
    }
  }
}

}  // namespace
