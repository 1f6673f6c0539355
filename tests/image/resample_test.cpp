/*
 * Checks stretching by nearest pixel and by filter. The parameterized tests run over five pixel
 * formats and look at size, format and a few pixels; the others use tiny images whose results can
 * be worked out by hand. Grey builds such a one-row image and Row reads a result back for
 * comparison. The default filter is global state, so the test that changes it also restores it.
 */
#include "image/resample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "format_name.h"

namespace {

// The row may not be longer than width, since it is copied whole into the scanline.
TKVBitmap Grey(int32_t width, const std::vector<uint8_t>& row) {
  TKVBitmap bmp;
  bmp.Allocate(width, 1, kv8g);
  std::memcpy(bmp.Scanline(0), row.data(), row.size());
  return bmp;
}

// Takes one byte per pixel, so it fits 8-bit grey images only.
std::vector<uint8_t> Row(const TKVBitmap& bmp, int32_t y = 0) {
  return {bmp.Scanline(y), bmp.Scanline(y) + bmp.Width()};
}

class ResampleFormats : public testing::TestWithParam<TKVPixelFormat> {};

TEST_P(ResampleFormats, NearestKeepsFormatAndGivesTheSize) {
  TKVBitmap bmp;
  bmp.Allocate(5, 4, GetParam(), 0);
  bmp.SetPixel(4, 3, kvWhite);
  // Twice as wide and three times as high: source pixel (4, 3) covers columns 8 to 9 and rows 9 to
  // 11, and column 7 still comes from source column 3.
  TKVBitmap big = StretchNearest(bmp, 10, 12);
  EXPECT_EQ(big.Width(), 10);
  EXPECT_EQ(big.Height(), 12);
  EXPECT_EQ(big.PixelFormat(), GetParam());
  EXPECT_EQ(big.Pixel(9, 11), kvWhite);
  EXPECT_EQ(big.Pixel(8, 9), kvWhite);
  EXPECT_EQ(big.Pixel(7, 11), kvBlack);
  TKVBitmap small = StretchNearest(bmp, 3, 1);
  EXPECT_EQ(small.Width(), 3);
  EXPECT_EQ(small.Height(), 1);
}

TEST_P(ResampleFormats, FilteredKeepsUniformImagesAndGivesTheSize) {
  TKVBitmap bmp;
  bmp.Allocate(7, 5, GetParam(), 0);
  bmp.Fill(GetParam() == kv1g ? kvWhite : TKVRGB{40, 90, 200});
  for (TKVResampleFilter filter : {rfFastLinear, rfTriangle, rfBox}) {
    TKVBitmap out = Resample(bmp, 3, 11, filter);
    EXPECT_EQ(out.Width(), 3);
    EXPECT_EQ(out.Height(), 11);
    // Filtering can give levels between black and white, so a 1-bit image comes back as 8-bit
    // grey.
    EXPECT_EQ(out.PixelFormat(), GetParam() == kv1g ? kv8g : GetParam());
    // Compared with the source pixel, not the fill colour, because the grey formats cannot hold
    // that colour.
    EXPECT_EQ(out.Pixel(2, 10), bmp.Pixel(0, 0)) << filter;
    EXPECT_EQ(out.Pixel(1, 4), bmp.Pixel(0, 0)) << filter;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ResampleFormats,
                         testing::Values(kv1g, kv8g, kv16g, kv24RGB, kv48RGB),
                         [](const auto& p) { return FormatName(p.param); });

TEST(Resample, FastLinearInterpolatesBetweenNeighbours) {
  // The output centres fall at -0.25, 0.25, 0.75 and 1.25 in the source: the ends clamp to 0 and
  // 255, the middle gives 63.75 and 191.25, rounded.
  TKVBitmap out = Resample(Grey(2, {0, 255}), 4, 1, rfFastLinear);
  EXPECT_EQ(Row(out), (std::vector<uint8_t>{0, 64, 191, 255}));
}

TEST(Resample, BoxAveragesWhatEachPixelCovers) {
  EXPECT_EQ(Row(Resample(Grey(4, {0, 0, 255, 255}), 2, 1, rfBox)), (std::vector<uint8_t>{0, 255}));
  // Each pair averages to 127.5, which rounds up to 128.
  EXPECT_EQ(Row(Resample(Grey(4, {0, 255, 0, 255}), 2, 1, rfBox)),
            (std::vector<uint8_t>{128, 128}));
  // Shrinking with the fast filter only looks at the two nearest pixels.
  EXPECT_EQ(Row(Resample(Grey(4, {0, 255, 0, 255}), 2, 1, rfFastLinear)),
            (std::vector<uint8_t>{128, 128}));
}

TEST(Resample, SixteenBitSamplesKeepTheirPrecision) {
  TKVBitmap bmp;
  bmp.Allocate(2, 1, kv16g);
  uint16_t samples[2] = {1000, 3000};
  std::memcpy(bmp.Scanline(0), samples, sizeof samples);
  TKVBitmap out = Resample(bmp, 3, 1, rfTriangle);
  uint16_t middle;
  std::memcpy(&middle, out.Scanline(0) + 2, 2);
  // Halfway between 1000 and 3000. A detour through 8 bits could not give it, as widened values
  // are multiples of 257.
  EXPECT_EQ(middle, 2000);
}

TEST(Resample, AlphaIsStretchedByNearestPixel) {
  TKVBitmap bmp;
  bmp.Allocate(2, 1, kv24RGB, 0, 0);
  bmp.AlphaScanline(0)[1] = 200;
  for (const TKVBitmap& out : {StretchNearest(bmp, 4, 2), Resample(bmp, 4, 2, rfFastLinear)}) {
    ASSERT_TRUE(out.HasAlphaChannel());
    // Blending would give 50 and 150 in these two columns; the nearest pixel gives 0 and 200.
    EXPECT_EQ(out.AlphaScanline(1)[1], 0);
    EXPECT_EQ(out.AlphaScanline(1)[2], 200);
  }
}

TEST(Resample, EmptySizesGiveEmptyImages) {
  TKVBitmap bmp;
  bmp.Allocate(3, 3, kv24RGB);
  EXPECT_TRUE(StretchNearest(bmp, 0, 5).IsEmpty());
  EXPECT_TRUE(Resample(bmp, 5, 0, rfBox).IsEmpty());
  // An empty source gives an empty result instead of an error.
  EXPECT_TRUE(Resample(TKVBitmap(), 5, 5, rfBox).IsEmpty());
}

TEST(Resample, DefaultFilterIsFastLinear) {
  EXPECT_EQ(DefaultResampleFilter(), rfFastLinear);
  SetDefaultResampleFilter(rfBox);
  EXPECT_EQ(DefaultResampleFilter(), rfBox);
  SetDefaultResampleFilter(rfFastLinear);
}

}  // namespace
