/*
 * Checks the in-memory image: row layout, pixel access, cropping, format conversion, argument
 * checks, and the ownership of pixels and of the optional alpha plane. The parameterised cases run
 * the same steps for five pixel formats, while the plain tests look at the stored bytes directly
 * through Scanline and AlphaScanline. Most tests allocate an image, change it with one operation,
 * then read back both the size and the pixels. The last tests also ask for memory to be committed
 * before the rows are written, and check that this never alters what the rows hold.
 */
#include "image/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "format_name.h"
#include "image/image_error.h"

namespace {

// Copies the two bytes out instead of casting the pointer, since a byte pointer into a row
// promises no alignment for uint16_t. The value is read in the machine's own byte order.
uint16_t Word(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// The expected row length follows from ten pixels rounded up to four bytes: 10 bits need 2 bytes
// and give 4, 10 bytes give 12, 20 stay 20, 30 give 32, and 60 stay 60.
struct FormatCase {
  TKVPixelFormat format;
  int32_t bitsPerPixel;
  int32_t rowLenOf10;  // padded to 4 bytes
};

class BitmapFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(BitmapFormats, AllocatesPaddedRowsTopDown) {
  TKVBitmap bmp;
  bmp.Allocate(10, 3, GetParam().format, 255);
  EXPECT_EQ(bmp.Width(), 10);
  EXPECT_EQ(bmp.Height(), 3);
  EXPECT_EQ(bmp.PixelFormat(), GetParam().format);
  EXPECT_EQ(bmp.BitsPerPixel(), GetParam().bitsPerPixel);
  EXPECT_EQ(bmp.RowLen(), GetParam().rowLenOf10);
  EXPECT_EQ(bmp.Scanline(1) - bmp.Scanline(0), bmp.RowLen());
  // The last byte of the last row is padding in the formats whose rows are rounded up, so the fill
  // value has to reach the padding too.
  EXPECT_EQ(bmp.Scanline(2)[bmp.RowLen() - 1], 255);
  EXPECT_EQ(bmp.Pixel(9, 2), kvWhite);
  EXPECT_FALSE(bmp.HasAlphaChannel());
}

TEST_P(BitmapFormats, CropOutsideTheImageIsFilled) {
  TKVBitmap bmp;
  bmp.Allocate(6, 4, GetParam().format, 0);
  // The crop starts at column 3, row 2, so this pixel should move to (2, 1) and the next one, at
  // (3, 2), to (0, 0).
  bmp.SetPixel(5, 3, kvWhite);
  bmp.SetPixel(3, 2, kvWhite);
  // Corners inclusive: columns 3..7, rows 2..4; columns 6, 7 and row 4 lie outside.
  bmp.Crop(RECT{3, 2, 7, 4}, kvWhite);
  ASSERT_EQ(bmp.Width(), 5);
  ASSERT_EQ(bmp.Height(), 3);
  EXPECT_EQ(bmp.PixelFormat(), GetParam().format);
  EXPECT_EQ(bmp.Pixel(0, 0), kvWhite);
  EXPECT_EQ(bmp.Pixel(1, 0), kvBlack);
  EXPECT_EQ(bmp.Pixel(2, 1), kvWhite);
  EXPECT_EQ(bmp.Pixel(1, 1), kvBlack);
  // Column 3 of the result is column 6 of the source, and row 2 below is source row 4. Both lie
  // outside the 6 by 4 image and take the fill colour.
  EXPECT_EQ(bmp.Pixel(3, 0), kvWhite);
  EXPECT_EQ(bmp.Pixel(0, 2), kvWhite);
}

INSTANTIATE_TEST_SUITE_P(Formats, BitmapFormats,
                         testing::Values(FormatCase{kv1g, 1, 4}, FormatCase{kv8g, 8, 12},
                                         FormatCase{kv16g, 16, 20}, FormatCase{kv24RGB, 24, 32},
                                         FormatCase{kv48RGB, 48, 60}),
                         [](const auto& p) { return FormatName(p.param.format); });

TEST(Bitmap, MemoryLayoutOfEachFormat) {
  TKVBitmap bmp;
  bmp.Allocate(12, 1, kv1g, 0);
  // Pixel 1 is bit 0x80 >> 1 of the first byte, and pixel 8 is the top bit of the second.
  bmp.SetPixel(1, 0, kvWhite);
  bmp.SetPixel(8, 0, kvWhite);
  EXPECT_EQ(bmp.Scanline(0)[0], 0x40);  // most significant bit first, 1 = white
  EXPECT_EQ(bmp.Scanline(0)[1], 0x80);

  bmp.Allocate(2, 1, kv24RGB, 0);
  bmp.SetPixel(1, 0, {10, 20, 30});
  const uint8_t* p = bmp.Scanline(0) + 3;
  EXPECT_EQ(p[0], 30);  // blue, green, red
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 10);

  bmp.Allocate(1, 1, kv48RGB, 0);
  // An 8-bit sample widens by repeating its byte, so 0x80 becomes 0x8080 and 0xFF reaches the full
  // 0xFFFF.
  bmp.SetPixel(0, 0, {0xFF, 0, 0x80});
  EXPECT_EQ(Word(bmp.Scanline(0)), 0xFFFF);  // red, green, blue words
  EXPECT_EQ(Word(bmp.Scanline(0) + 2), 0);
  EXPECT_EQ(Word(bmp.Scanline(0) + 4), 0x8080);

  bmp.Allocate(1, 1, kv16g, 0);
  bmp.SetPixel(0, 0, kvWhite);
  EXPECT_EQ(Word(bmp.Scanline(0)), 0xFFFF);
}

TEST(Bitmap, RefusesBadArguments) {
  TKVBitmap bmp;
  bmp.Allocate(2, 2, kv8g, 7);
  EXPECT_THROW(bmp.Allocate(-1, 2, kv8g), EKVImageError);
  EXPECT_THROW(bmp.Allocate(2, 2, kvNone), EKVImageError);
  EXPECT_THROW(bmp.Allocate(2, 2, kv8g, 256), EKVImageError);
  EXPECT_THROW(bmp.Allocate(2, 2, kv8g, 0, 300), EKVImageError);
  // Two billion pixels of 6 bytes, times two billion rows, is about 2.4e19 bytes. That is more
  // than 64 bits can count, so a size computed without an overflow check could wrap to a small
  // one.
  EXPECT_THROW(bmp.Allocate(2000000000, 2000000000, kv48RGB), EKVImageError);
  // A refused allocation leaves the image as it was.
  EXPECT_EQ(bmp.Width(), 2);
  EXPECT_EQ(bmp.Scanline(1)[1], 7);
  EXPECT_THROW(bmp.Scanline(2), EKVImageError);
  EXPECT_THROW(bmp.Scanline(-1), EKVImageError);
  EXPECT_THROW(bmp.Pixel(2, 0), EKVImageError);
  EXPECT_THROW(bmp.AlphaScanline(0), EKVImageError);
}

TEST(Bitmap, UnspecifiedPixelsReadAsZeroAndCopiesOwnTheirPixels) {
  TKVBitmap bmp;
  // A fill of -1 leaves the pixels unspecified. An alpha of 0 differs from the opaque 255 and so
  // brings an alpha plane into being.
  bmp.Allocate(3, 2, kv8g, -1, 0);
  EXPECT_EQ(bmp.Scanline(1)[2], 0);
  EXPECT_EQ(bmp.AlphaScanline(1)[2], 0);
  TKVBitmap copy = bmp;
  // The original is changed after the copy was made, so shared storage would show up as a changed
  // copy.
  bmp.Scanline(1)[2] = 9;
  bmp.AlphaScanline(1)[2] = 8;
  EXPECT_EQ(copy.Scanline(1)[2], 0);
  EXPECT_EQ(copy.AlphaScanline(1)[2], 0);
  copy = bmp;
  EXPECT_EQ(copy.Scanline(1)[2], 9);
  EXPECT_EQ(copy.AlphaScanline(1)[2], 8);
}

// Committing rows ahead of a writer keeps their bytes and stays inside the
// image, whatever range it is given; large enough to span whole pages.
TEST(Bitmap, CommittingRowsKeepsThemAndStaysInsideTheImage) {
  // Rows take 9000 bytes and the image 360000, so the range of rows does not line up with page
  // boundaries.
  TKVBitmap image;
  image.Allocate(3000, 40, kv24RGB, 0x33);
  struct Rows {
    int32_t first;
    int32_t count;
  };
  // The ranges start before the image, run past its end, lie wholly outside it or are empty. In
  // the last two, first plus count is not a safe 32-bit sum at the upper end: INT32_MAX twice
  // would overflow.
  for (const Rows rows : {Rows{0, 40}, Rows{-5, 10}, Rows{35, 100}, Rows{50, 3}, Rows{7, 0},
                          Rows{INT32_MAX, INT32_MAX}, Rows{INT32_MIN, INT32_MAX}}) {
    image.CommitRows(rows.first, rows.count);
  }
  for (int32_t y = 0; y < image.Height(); ++y) {
    for (int32_t i = 0; i < image.RowLen(); ++i) ASSERT_EQ(image.Scanline(y)[i], 0x33) << y;
  }
  TKVBitmap empty;
  empty.CommitRows(0, 10);
  EXPECT_TRUE(empty.IsEmpty());
}

// A large image whose memory a helper thread takes while the rows are
// written: the rows keep what was written through a shrink, a move and a
// copy, each of which stops the thread first.
TEST(Bitmap, CommittingAheadKeepsTheWrittenRowsThroughShrinkMoveAndCopy) {
  TKVBitmap image;
  image.Allocate(4000, 2000, kv24RGB, -1);
  image.CommitAhead();
  // Because 7 is odd, the value repeats only after 256 rows, so rows displaced by less than that
  // are noticed.
  const auto rowValue = [](int32_t y) { return static_cast<uint8_t>(y * 7 + 1); };
  for (int32_t y = 0; y < image.Height(); ++y)
    std::fill_n(image.Scanline(y), image.RowLen(), rowValue(y));
  const auto expectRows = [&rowValue](const TKVBitmap& bmp, int32_t first, int32_t count) {
    ASSERT_EQ(bmp.Height(), count);
    for (int32_t y = 0; y < count; ++y) {
      const uint8_t* row = bmp.Scanline(y);
      const uint8_t value = rowValue(first + y);
      ASSERT_TRUE(std::all_of(row, row + bmp.RowLen(), [value](uint8_t b) { return b == value; }))
          << y;
    }
  };
  // Column 3999 is the last one, so only rows are dropped: 300 to 1799 inclusive leaves 1500, and
  // new row 0 must hold the value of old row 300.
  image.Crop(RECT{0, 300, 3999, 1799}, kvWhite);
  expectRows(image, 300, 1500);
  image.CommitAhead();
  TKVBitmap moved = std::move(image);
  expectRows(moved, 300, 1500);
  moved.CommitAhead();
  const TKVBitmap copy = moved;
  // The source gives up its pixels before the copy is checked, so the copy must own its rows.
  moved.FreeImage();
  expectRows(copy, 300, 1500);
}

TEST(Bitmap, AlphaPlaneFollowsCrop) {
  TKVBitmap bmp;
  bmp.Allocate(3, 2, kv24RGB, 0, 10);
  ASSERT_TRUE(bmp.HasAlphaChannel());
  bmp.AlphaScanline(1)[2] = 99;
  // Columns 1 to 3 of row 1 are taken. Source column 2, set to 99, lands at index 1, and column 3
  // lies outside the image.
  bmp.Crop(RECT{1, 1, 3, 1}, kvWhite);
  ASSERT_EQ(bmp.Width(), 3);
  EXPECT_EQ(bmp.AlphaScanline(0)[0], 10);
  EXPECT_EQ(bmp.AlphaScanline(0)[1], 99);
  EXPECT_EQ(bmp.AlphaScanline(0)[2], 255);  // filled area is opaque
  bmp.RemoveAlphaChannel();
  EXPECT_FALSE(bmp.HasAlphaChannel());
}

TEST(Bitmap, CropToAnEmptyRectangleEmptiesTheImage) {
  TKVBitmap bmp;
  bmp.Allocate(4, 4, kv8g);
  // With inclusive corners the width is 1 - 2 + 1 = 0. The image becomes empty but keeps its pixel
  // format.
  bmp.Crop(RECT{2, 2, 1, 3}, kvWhite);
  EXPECT_TRUE(bmp.IsEmpty());
  EXPECT_EQ(bmp.PixelFormat(), kv8g);
}

TEST(Bitmap, ConvertsBetweenFormats) {
  TKVBitmap bmp;
  bmp.Allocate(2, 1, kv16g, 0);
  // Going from 16 to 8 bits keeps the high byte, so 0x1234 becomes 0x12 and 0xABCD becomes 0xAB.
  uint16_t samples[2] = {0x1234, 0xABCD};
  std::memcpy(bmp.Scanline(0), samples, sizeof samples);
  bmp.SetPixelFormat(kv24RGB);
  EXPECT_EQ(bmp.Pixel(0, 0), (TKVRGB{0x12, 0x12, 0x12}));
  EXPECT_EQ(bmp.Pixel(1, 0), (TKVRGB{0xAB, 0xAB, 0xAB}));

  bmp.SetPixel(0, 0, {255, 0, 0});
  bmp.SetPixelFormat(kv8g);
  EXPECT_EQ(bmp.Scanline(0)[0], 76);  // luminance of pure red
  bmp.SetPixelFormat(kv1g);
  // Grey 76 falls on the black side and 0xAB, which is 171, on the white side, giving the bits 01.
  // The mask leaves out the six bits beyond the two pixels.
  EXPECT_EQ(bmp.Scanline(0)[0] & 0xC0, 0x40);
  bmp.SetPixelFormat(kv48RGB);
  EXPECT_EQ(bmp.Pixel(1, 0), kvWhite);
}

}  // namespace
