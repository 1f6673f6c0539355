// The source's row renderer gives exactly the expected pixels of every
// layout, over the chart's grid lines, patches and ramp wraps, on every page,
// at resolutions that do not divide an inch, and for images on the glass.
#include "sources/virtual/device/row_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sources/virtual/device/expect.h"

namespace vscan {
namespace {

Fixed In(double inches) { return Fixed::FromDouble(inches); }

struct Kind {
  uint16_t pixelType;
  uint16_t bits;
  uint8_t threshold;
};
// The three 1-bit entries differ only in the threshold: a middle value and both ends of the
// uint8_t range, where a comparison that is off by one shows most easily.
const Kind kKinds[] = {{twain::TWPT_BW, 1, 128},    {twain::TWPT_BW, 1, 0},
                       {twain::TWPT_BW, 1, 255},    {twain::TWPT_GRAY, 8, 128},
                       {twain::TWPT_GRAY, 16, 128}, {twain::TWPT_RGB, 24, 128},
                       {twain::TWPT_RGB, 48, 128},  {twain::TWPT_PALETTE, 8, 128}};

// One region to scan, with its page or glass image. The two resolutions are separate so that a
// mix-up of the axes changes the result.
struct Area {
  const char* name;
  ScanSource source;
  Frame frame;
  Fixed xdpi;
  Fixed ydpi;
};

// A 6 x 4 image at 30 dpi whose pixels all differ.
std::shared_ptr<const GlassImage> SmallGlassImage() {
  std::vector<Rgb16> pixels;
  for (int i = 0; i < 24; ++i) {
    // Every value fits 16 bits up to i = 23: red reaches 62100, green falls to 14000 and blue
    // reaches 52900. Larger factors or more pixels could wrap in the casts.
    pixels.push_back(Rgb16{static_cast<uint16_t>(i * 2700), static_cast<uint16_t>(60000 - i * 2000),
                           static_cast<uint16_t>(i * i * 100)});
  }
  return std::make_shared<GlassImage>(6, 4, Fixed::FromInt(30), Fixed::FromInt(30),
                                      std::move(pixels));
}

std::vector<Area> Areas() {
  return {
      {"cells around the origin",
       {0, nullptr},
       {In(0), In(0), In(2.3), In(1.6)},
       Fixed::FromInt(60),
       Fixed::FromInt(60)},
      {"odd resolutions and offsets",
       {0, nullptr},
       {In(0.93), In(0.41), In(3.17), In(2.6)},
       Fixed::FromDouble(72.5),
       Fixed::FromDouble(133.3)},
      {"a later feeder page",
       {5, nullptr},
       {In(0.2), In(0.9), In(2.9), In(2.2)},
       Fixed::FromInt(50),
       Fixed::FromInt(75)},
      {"far corner where the blue ramp wraps",
       {2, nullptr},
       {In(6.1), In(9.3), In(8.5), In(11.69)},
       Fixed::FromInt(40),
       Fixed::FromInt(40)},
      {"a grid line and a patch at 1200 dpi",
       {1, nullptr},
       {In(1.97), In(2.2), In(2.31), In(2.3)},
       Fixed::FromInt(1200),
       Fixed::FromInt(1200)},
      {"columns wider than the grid lines",
       {0, nullptr},
       {In(0), In(0), In(4), In(3)},
       Fixed::FromInt(7),
       Fixed::FromInt(9)},
      {"an image on the glass and white around it",
       {0, SmallGlassImage()},
       {In(0), In(0), In(0.4), In(0.3)},
       Fixed::FromInt(47),
       Fixed::FromInt(41)},
  };
}

ScanSetup SetupOf(const Area& area, const Kind& kind) {
  ScanSetup s;
  s.source = area.source;
  s.frame = area.frame;
  s.xResolution = area.xdpi;
  s.yResolution = area.ydpi;
  s.pixelType = kind.pixelType;
  s.bitsPerPixel = kind.bits;
  s.threshold = kind.threshold;
  return s;
}

// Names the failing case. It is called from the streamed part of an assertion, so the string is
// built only on a failure.
std::string Describe(const Area& area, const Kind& kind, int32_t row) {
  return std::string(area.name) + ", " + std::to_string(kind.bits) + " bits, threshold " +
         std::to_string(kind.threshold) + ", row " + std::to_string(row);
}

// RenderRow from the expectation code is the reference here. RowRenderer is built once per setup
// and then asked for each row, so anything it prepares in advance has to hold for the whole page.
TEST(RowRenderer, WholeRowsAreTheExpectedPixels) {
  for (const Area& area : Areas()) {
    for (const Kind& kind : kKinds) {
      const ScanSetup s = SetupOf(area, kind);
      const RowRenderer renderer(s);
      ASSERT_TRUE(renderer.Valid());
      // Rows are compared over exactly this length, so both renderers must fill it completely,
      // including the unused bits at the end of a 1-bit row.
      const size_t rowBytes = MinBytesPerRow(s);
      std::vector<uint8_t> want(rowBytes);
      std::vector<uint8_t> got(rowBytes);
      for (int32_t y = 0; y < renderer.Length(); ++y) {
        RenderRow(s, y, 0, renderer.Width(), want.data());
        renderer.Render(y, 0, renderer.Width(), got.data());
        ASSERT_EQ(got, want) << Describe(area, kind, y);
      }
    }
  }
}

TEST(RowRenderer, PartsOfRowsStartAtTheirFirstColumn) {
  for (const Area& area : Areas()) {
    // 48-bit colour keeps every channel at full depth, so a shift by one column is not hidden by
    // rounding to fewer bits. A pixel takes 6 bytes, which gives the buffer size below.
    const ScanSetup s = SetupOf(area, {twain::TWPT_RGB, 48, 128});
    const RowRenderer renderer(s);
    const int32_t width = renderer.Width();
    // Pairs of first column and column count: the first column alone, the last one alone, a
    // stretch from the inside, and all but the two edges. Each pair ends within the row. With a
    // width of 18 the third is columns 6 to 14.
    const std::pair<int32_t, int32_t> parts[] = {
        {0, 1}, {width - 1, 1}, {width / 3, width / 2}, {1, width - 2}};
    for (const auto& [first, cols] : parts) {
      // A width of 2 or less would leave nothing for the last pair.
      if (cols <= 0) continue;
      std::vector<uint8_t> want(6 * static_cast<size_t>(cols));
      std::vector<uint8_t> got(want.size());
      // Every third row is enough here, since the test above compares all rows at full width.
      for (int32_t y = 0; y < renderer.Length(); y += 3) {
        RenderRow(s, y, first, cols, want.data());
        renderer.Render(y, first, cols, got.data());
        ASSERT_EQ(got, want) << area.name << ", columns from " << first << ", row " << y;
      }
    }
  }
}

// The reference has only red-first rows, so the test exchanges the channels itself and then
// expects the bgr renderer to give the same bytes.
TEST(RowRenderer, DibOrderExchangesRedAndBlue) {
  for (const Area& area : Areas()) {
    for (uint16_t bits : {uint16_t{24}, uint16_t{48}}) {
      const ScanSetup s = SetupOf(area, {twain::TWPT_RGB, bits, 128});
      const RowRenderer renderer(s, ChannelOrder::bgr);
      const size_t sample = bits / 24;
      std::vector<uint8_t> want(MinBytesPerRow(s));
      std::vector<uint8_t> got(want.size());
      for (int32_t y = 0; y < renderer.Length(); y += 2) {
        RenderRow(s, y, 0, renderer.Width(), want.data());
        // Steps over whole pixels, which needs a row length that is a multiple of the pixel size;
        // padding in the row would be swapped as if it were pixels. For 48 bits, bytes 0-1 trade
        // places with 4-5 and green stays at 2-3.
        for (size_t p = 0; p < want.size(); p += 3 * sample) {
          std::swap_ranges(want.begin() + p, want.begin() + p + sample,
                           want.begin() + p + 2 * sample);
        }
        renderer.Render(y, 0, renderer.Width(), got.data());
        ASSERT_EQ(got, want) << area.name << ", " << bits << " bits, row " << y;
      }
    }
  }
}

TEST(RowRenderer, PreparesNothingForARefusedSetup) {
  ScanSetup s = SetupOf(Areas()[0], {twain::TWPT_RGB, 24, 128});
  // A frame of zero width can't be scanned. The constructor still returns, and callers learn of
  // the refusal from Valid() or from a width of 0.
  s.frame.right = s.frame.left;
  const RowRenderer renderer(s);
  EXPECT_FALSE(renderer.Valid());
  EXPECT_EQ(renderer.Width(), 0);
}

}  // namespace
}  // namespace vscan
