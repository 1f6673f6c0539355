// The reduced copy of a large image for the screen: every screen pixel the
// rounded average of exactly the image pixels it covers, in every format,
// for sizes that do not divide evenly and bands taller than one sum holds.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <string>

#include "display_image.h"
#include "image/bitmap.h"

namespace {

// Every byte of every row from a fixed sequence, so neighbours differ.
void FillBytes(TKVBitmap& bitmap) {
  uint32_t state = 12345;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.Scanline(y);
    for (int32_t i = 0; i < bitmap.RowLen(); ++i) {
      state = state * 1103515245u + 12345u;
      row[i] = static_cast<uint8_t>(state >> 16);
    }
  }
}

// Screen pixel (sx, sy) of a w x h reduction worked out pixel by pixel.
QRgb ExpectedAverage(const TKVBitmap& bitmap, int32_t w, int32_t h, int32_t sx, int32_t sy) {
  uint64_t r = 0, g = 0, b = 0, n = 0;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    if (int64_t{y} * h / bitmap.Height() != sy) continue;
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      if (int64_t{x} * w / bitmap.Width() != sx) continue;
      const TKVRGB c = bitmap.Pixel(x, y);
      r += c.r;
      g += c.g;
      b += c.b;
      ++n;
    }
  }
  const auto average = [n](uint64_t sum) { return static_cast<int>((sum + n / 2) / n); };
  return qRgb(average(r), average(g), average(b));
}

struct ShrinkCase {
  const char* name;
  int32_t imageWidth;
  int32_t imageHeight;
  int32_t width;
  int32_t height;
};

TEST(ShrinkToDisplay, EachScreenPixelIsTheAverageOfTheImagePixelsItCovers) {
  const ShrinkCase cases[] = {
      {"uneven columns and rows", 37, 23, 5, 4},
      {"many bands over several threads", 203, 311, 13, 47},
      {"bands taller than a sum holds", 3, 600, 2, 1},
      {"a single screen pixel", 29, 31, 1, 1},
      {"one bit pixels not filling a byte", 19, 7, 3, 2},
  };
  for (const TKVPixelFormat format : {kv1g, kv8g, kv16g, kv24RGB, kv48RGB}) {
    for (const ShrinkCase& c : cases) {
      TKVBitmap bitmap;
      bitmap.Allocate(c.imageWidth, c.imageHeight, format);
      FillBytes(bitmap);
      const QImage shown = kvview::ShrinkToDisplay(bitmap, c.width, c.height);
      ASSERT_EQ(shown.size(), QSize(c.width, c.height)) << c.name;
      for (int32_t y = 0; y < c.height; ++y) {
        for (int32_t x = 0; x < c.width; ++x) {
          ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF,
                    ExpectedAverage(bitmap, c.width, c.height, x, y) & 0xFFFFFF)
              << c.name << ", format " << format << ", screen pixel " << x << ", " << y;
        }
      }
    }
  }
}

// More rows per screen row than one 16-bit sum of samples can hold.
TEST(ShrinkToDisplay, TallBandsOfWhiteStayWhite) {
  for (const TKVPixelFormat format : {kv1g, kv8g, kv16g, kv24RGB, kv48RGB}) {
    TKVBitmap bitmap;
    bitmap.Allocate(2, 1000, format, 255);
    const QImage shown = kvview::ShrinkToDisplay(bitmap, 1, 1);
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu) << "format " << format;
  }
}

TEST(ShrinkToDisplay, ASizeAboveTheImageKeepsItsSize) {
  TKVBitmap bitmap;
  bitmap.Allocate(6, 4, kv24RGB);
  FillBytes(bitmap);
  const QImage shown = kvview::ShrinkToDisplay(bitmap, 50, 0);
  ASSERT_EQ(shown.size(), QSize(6, 1));
  EXPECT_EQ(shown.pixel(5, 0) & 0xFFFFFF, ExpectedAverage(bitmap, 6, 1, 5, 0) & 0xFFFFFF);
}

TEST(ToDisplayImage, EveryPixelKeepsItsColour) {
  for (const TKVPixelFormat format : {kv1g, kv8g, kv16g, kv24RGB, kv48RGB}) {
    TKVBitmap bitmap;
    bitmap.Allocate(41, 333, format);
    FillBytes(bitmap);
    const QImage shown = kvview::ToDisplayImage(bitmap);
    ASSERT_EQ(shown.size(), QSize(41, 333));
    for (int32_t y = 0; y < 333; ++y) {
      for (int32_t x = 0; x < 41; ++x) {
        const TKVRGB c = bitmap.Pixel(x, y);
        ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, qRgb(c.r, c.g, c.b) & 0xFFFFFF)
            << "format " << format << ", pixel " << x << ", " << y;
      }
    }
  }
}

}  // namespace
