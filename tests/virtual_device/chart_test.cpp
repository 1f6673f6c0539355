// The chart and the geometry of a scan, checked against values worked out by
// hand, and the properties that make expectations exact.
#include <gtest/gtest.h>

#include "sources/virtual/device/chart_geometry.h"
#include "sources/virtual/device/expect.h"

namespace vscan {
namespace {

// Positions are 16.16 fixed point, so 1 in is 65536 and 0.75 in is 49152.
Fixed In(double inches) { return Fixed::FromDouble(inches); }

// Uses one resolution for both axes and leaves the source page and threshold at their defaults;
// tests that need others set them on the result.
ScanSetup MakeScan(Frame frame, int32_t dpi, uint16_t pixelType, uint16_t bits) {
  ScanSetup s;
  s.frame = frame;
  s.xResolution = Fixed::FromInt(dpi);
  s.yResolution = Fixed::FromInt(dpi);
  s.pixelType = pixelType;
  s.bitsPerPixel = bits;
  return s;
}

const Frame kGlass{In(0), In(0), In(8.5), In(11.69)};

TEST(Chart, ValuesWorkedOutByHand) {
  // 0.75 in, 0.75 in: ramps only. Blue at x + 2y = 2.25 in, past the peak at 1.5 in.
  EXPECT_EQ(ChartAt(0, 49152, 49152), (Rgb16{49152, 49152, 32767}));
  // Grid lines every inch.
  EXPECT_EQ(ChartAt(0, 65536 + 100, 40000), (Rgb16{0, 0, 0}));
  // Only y is near a whole inch here. 0.02 in is 1310.72 units, so 1310 is still on a line that
  // starts at 3 in and is 0.02 in thick.
  EXPECT_EQ(ChartAt(0, 40000, 3 * 65536 + 1310), (Rgb16{0, 0, 0}));
  // Patch of cell (1, 1): colour 1 + 3 = 4, magenta; the next page moves it on to yellow.
  EXPECT_EQ(ChartAt(0, 65536 + 20000, 65536 + 20000), (Rgb16{65535, 0, 65535}));
  EXPECT_EQ(ChartAt(1, 65536 + 20000, 65536 + 20000), (Rgb16{65535, 65535, 0}));
  // Pages differ in the blue ramp.
  EXPECT_NE(ChartAt(1, 49152, 49152), ChartAt(0, 49152, 49152));
}

TEST(Chart, TheBlueRampsMultiplicationIsExactAtEveryPhase) {
  // Goes through the whole period, because a multiplication that replaces a division can be off by
  // one at a few phases only. ASSERT stops at the first of them.
  for (uint32_t phase = 0; phase < chart::kBluePeriod; ++phase) {
    ASSERT_EQ(chart::BlueAtPhase(phase), chart::TriangleAtPhase(phase, chart::kBluePeriod))
        << "phase " << phase;
  }
}

TEST(Chart, GreyAndThreshold) {
  EXPECT_EQ(Grey16({65535, 65535, 65535}), 65535);
  EXPECT_EQ(Grey16({0, 0, 0}), 0);
  // Blue weighs far less than red and green: a plain mean would be 43689, while 52703 gives blue a
  // weight of about 0.113.
  EXPECT_EQ(Grey16({57343, 57343, 16383}), 52703);
  // The high byte is compared: 0x7FFF gives 127, below 128 and black, while 0x8000 gives 128 and
  // is white. With threshold 0 not even the value 0 is black.
  EXPECT_TRUE(IsBlack(0x7FFF, 128));
  EXPECT_FALSE(IsBlack(0x8000, 128));
  EXPECT_FALSE(IsBlack(0, 0));
}

TEST(Geometry, SizesRoundHalfUp) {
  struct Case {
    Frame frame;
    int32_t dpi;
    int32_t width;
    int32_t length;
  } cases[] = {
      {kGlass, 100, 850, 1169},
      {kGlass, 75, 638, 877},  // 637.5 and 876.75
      {kGlass, 600, 5100, 7014},
      {{In(1), In(1), In(5), In(5)}, 300, 1200, 1200},
      {{In(0.1), In(0.2), In(0.3), In(0.25)}, 10, 2, 1},  // 2 and 0.5
  };
  // Width and length are rounded separately from the frame's extent times the resolution: 8.5 in
  // at 75 dpi is 637.5, so 638.
  for (const Case& c : cases) {
    const ScanSetup s = MakeScan(c.frame, c.dpi, twain::TWPT_RGB, 24);
    EXPECT_EQ(ScanWidth(s), c.width) << c.dpi;
    EXPECT_EQ(ScanLength(s), c.length) << c.dpi;
  }
}

TEST(Geometry, PixelsSampleTheirCentres) {
  const ScanSetup s = MakeScan({In(1), In(1), In(2), In(2)}, 4, twain::TWPT_RGB, 24);
  EXPECT_EQ(SamplePosition(s, 0, 0).x, 73728);  // 1.125 in
  // Pixel 3 at 4 dpi has its centre at 1 + 3.5 / 4 = 1.875 in, and row 2 at 1 + 2.5 / 4 = 1.625
  // in.
  EXPECT_EQ(SamplePosition(s, 3, 2).x, 1.875 * 65536);
  EXPECT_EQ(SamplePosition(s, 3, 2).y, 1.625 * 65536);
  // (0, 0) at 1.125 in: red and green ramps falling from their peak, blue at 3.375 in.
  EXPECT_EQ(SampleColour(s, 0, 0), (Rgb16{57343, 57343, 16383}));
  // (1, 1) at 1.375 in lies in the magenta patch.
  EXPECT_EQ(SampleColour(s, 1, 1), (Rgb16{65535, 0, 65535}));

  const ExpectedImage rgb = ExpectedScan(s);
  ASSERT_EQ(rgb.width, 4);
  const uint8_t* row0 = rgb.Row(0);
  // Eight-bit samples are the high byte of the 16-bit ones: 57343 is 223 * 256 + 255, so 223 and
  // not 224; 16383 gives 63 in the same way.
  EXPECT_EQ(row0[0], 223);
  EXPECT_EQ(row0[2], 63);
  EXPECT_EQ(rgb.Row(1)[3], 255);
  EXPECT_EQ(rgb.Row(1)[4], 0);
  EXPECT_EQ(ExpectedScan(MakeScan(s.frame, 4, twain::TWPT_GRAY, 8)).Row(0)[0], 205);
  // 16-bit samples are stored low byte first, so the high byte, 205 of 52703, is at index 1.
  EXPECT_EQ(ExpectedScan(MakeScan(s.frame, 4, twain::TWPT_GRAY, 16)).Row(0)[1], 205);
  // 52703 is white at the usual threshold: the first bit is 1.
  EXPECT_EQ(ExpectedScan(MakeScan(s.frame, 4, twain::TWPT_BW, 1)).Row(0)[0] & 0x80, 0x80);
}

TEST(Geometry, FractionalResolutionAndFrameFromTwain) {
  ScanSetup s = MakeScan(kGlass, 100, twain::TWPT_GRAY, 8);
  s.xResolution = Fixed::FromTwain({299, 49152});  // 299.75
  EXPECT_EQ(ScanWidth(s), 2548);                   // 2547.875
  EXPECT_EQ(Fixed::FromTwain(s.xResolution.ToTwain()), s.xResolution);
  // The fraction is added to a whole part that may be negative: -1 + 32768 / 65536 = -0.5.
  EXPECT_EQ(Fixed::FromTwain({-1, 32768}).ToDouble(), -0.5);
}

TEST(Geometry, BadSetupsAreNamed) {
  // CheckSetup gives a reason for a bad setup and nothing for a good one. Refused here are a depth
  // that does not suit RGB, a left edge beyond the right one, and 0 dpi; 8-bit palette passes.
  EXPECT_TRUE(CheckSetup(MakeScan(kGlass, 100, twain::TWPT_RGB, 8)));
  EXPECT_TRUE(CheckSetup(MakeScan({In(2), In(0), In(1), In(1)}, 100, twain::TWPT_RGB, 24)));
  EXPECT_TRUE(CheckSetup(MakeScan(kGlass, 0, twain::TWPT_RGB, 24)));
  EXPECT_FALSE(CheckSetup(MakeScan(kGlass, 100, twain::TWPT_PALETTE, 8)));
}

// Two scans that ought to differ do: another frame of the same size,
// another resolution, another page.
TEST(ChartProperties, DistinctScansGiveDistinctPixels) {
  const ScanSetup base = MakeScan({In(1), In(1), In(3), In(3)}, 100, twain::TWPT_RGB, 24);
  const ExpectedImage reference = ExpectedScan(base);
  std::vector<ScanSetup> others;
  // Grid lines repeat every inch, so after a shift by 1.0 or 2.0 they fall on the same pixels and
  // the ramps and patches have to tell the scans apart.
  for (double shift : {0.01, 0.5, 1.0, 2.0}) {
    others.push_back(
        MakeScan({In(1 + shift), In(1), In(3 + shift), In(3)}, 100, twain::TWPT_RGB, 24));
    others.push_back(
        MakeScan({In(1), In(1 + shift), In(3), In(3 + shift)}, 100, twain::TWPT_RGB, 24));
  }
  ScanSetup page = base;
  page.source.page = 3;
  others.push_back(page);
  for (const ScanSetup& s : others) {
    EXPECT_NE(ExpectedScan(s).data, reference.data)
        << s.frame.left.ToDouble() << ", " << s.frame.top.ToDouble();
  }
  ScanSetup finer = base;
  finer.xResolution = finer.yResolution = Fixed::FromInt(150);
  finer.frame.right = finer.frame.bottom = In(2.3333333);  // 200 pixels as at 100 dpi
  const ExpectedImage other = ExpectedScan(finer);
  // Both are 200 pixels wide (2 in at 100 dpi, 1.3333333 in at 150), so the buffers below differ
  // in their content and not merely in their size.
  ASSERT_EQ(other.width, reference.width);
  EXPECT_NE(other.data, reference.data);
}

TEST(ChartProperties, EightBitIsHighByteAndOneBitIsThreshold) {
  // 3.8 in at 75 dpi is 285 pixels, no multiple of 8, so one-bit rows end in a partly used byte.
  const Frame frame{In(0.3), In(0.2), In(4.1), In(3.7)};
  for (uint8_t threshold : {uint8_t{40}, uint8_t{128}, uint8_t{230}}) {
    ScanSetup grey16 = MakeScan(frame, 75, twain::TWPT_GRAY, 16);
    ScanSetup grey8 = MakeScan(frame, 75, twain::TWPT_GRAY, 8);
    ScanSetup bw = MakeScan(frame, 75, twain::TWPT_BW, 1);
    bw.threshold = threshold;
    const ExpectedImage g16 = ExpectedScan(grey16);
    const ExpectedImage g8 = ExpectedScan(grey8);
    const ExpectedImage b1 = ExpectedScan(bw);
    size_t blacks = 0;
    for (int32_t y = 0; y < g8.height; ++y) {
      for (int32_t x = 0; x < g8.width; ++x) {
        ASSERT_EQ(g8.Row(y)[x], g16.Row(y)[2 * x + 1]) << x << ", " << y;
        const bool white = b1.Row(y)[x / 8] >> (7 - x % 8) & 1;
        // A set bit is white, and a grey equal to the threshold counts as white.
        ASSERT_EQ(white, g8.Row(y)[x] >= threshold) << x << ", " << y;
        blacks += !white;
      }
    }
    // Both colours have to occur; on an all-white or all-black image the comparison above would
    // prove little.
    EXPECT_GT(blacks, 0u);
    EXPECT_LT(blacks, static_cast<size_t>(g8.width) * g8.height);
  }
  const ExpectedImage c48 = ExpectedScan(MakeScan(frame, 75, twain::TWPT_RGB, 48));
  const ExpectedImage c24 = ExpectedScan(MakeScan(frame, 75, twain::TWPT_RGB, 24));
  // Sample i of the 24-bit scan is the high byte of sample i of the 48-bit scan. One index runs
  // over the whole buffer, so a 48-bit row must be exactly twice as long as a 24-bit one.
  for (size_t i = 0; i < c24.data.size(); ++i) ASSERT_EQ(c24.data[i], c48.data[2 * i + 1]) << i;
}

TEST(ChartProperties, PaletteEntriesAreTheirIndexColour) {
  for (int i = 0; i < 256; ++i) {
    const Rgb8 c = PaletteEntry(static_cast<uint8_t>(i));
    // Multiplying by 257 widens 8 bits to 16 evenly: 0 stays 0 and 255 becomes 65535. Getting i
    // back also means that no two entries share a colour.
    EXPECT_EQ(PaletteIndex({static_cast<uint16_t>(c.r * 257), static_cast<uint16_t>(c.g * 257),
                            static_cast<uint16_t>(c.b * 257)}),
              i);
  }
  EXPECT_EQ(PaletteEntry(0xFF), (Rgb8{255, 255, 255}));
}

TEST(Expect, DestinationFormatsFollowTheEngine) {
  const ScanSetup s = MakeScan({In(1), In(1), In(2), In(2)}, 4, twain::TWPT_RGB, 48);
  const ExpectedImage c48 = ExpectedScan(s);
  const ExpectedImage bgr = ConvertForDestination(c48, DestFormat::kv24RGB);
  EXPECT_EQ(bgr.bitsPerPixel, 24u);
  EXPECT_EQ(bgr.Row(1)[3], 255);  // blue of magenta
  EXPECT_EQ(bgr.Row(1)[4], 0);
  // The destination stores blue first. In the 48-bit scan blue is the third sample, bytes 4 and 5,
  // with its high byte at 5.
  EXPECT_EQ(bgr.Row(0)[0], c48.Row(0)[5]);
  const ExpectedImage c24 = ExpectedScan(MakeScan(s.frame, 4, twain::TWPT_RGB, 24));
  EXPECT_EQ(ConvertForDestination(c24, DestFormat::kv24RGB).data, bgr.data)
      << "24-bit scans are stored blue first too";
  EXPECT_EQ(ConvertForDestination(c48, DestFormat::kv48RGB).data, c48.data);
  const ExpectedImage g16 = ExpectedScan(MakeScan(s.frame, 4, twain::TWPT_GRAY, 16));
  // Grey turned into colour repeats the high byte in the colour channels.
  const ExpectedImage grey = ConvertForDestination(g16, DestFormat::kv24RGB);
  EXPECT_EQ(grey.Row(0)[0], 205);
  EXPECT_EQ(grey.Row(0)[2], 205);
  EXPECT_THROW(ConvertForDestination(g16, DestFormat::kv8g), std::invalid_argument);
}

TEST(Expect, FirstDifferenceNamesThePixel) {
  const ExpectedImage e =
      ExpectedScan(MakeScan({In(1), In(1), In(2), In(2)}, 4, twain::TWPT_RGB, 24));
  std::vector<uint8_t> got = e.data;
  EXPECT_FALSE(FirstDifference(e, got.data(), e.rowBytes, e.width, e.height));
  // Flips the lowest bit of the blue byte of pixel 1 in row 2, turning ea into eb.
  got[e.rowBytes * 2 + 3 * 1 + 2] ^= 1;
  EXPECT_EQ(FirstDifference(e, got.data(), e.rowBytes, e.width, e.height).value_or(""),
            "pixel (1, 2): expected 9f 5f ea, got 9f 5f eb");
  // The size is judged before the pixels: the changed byte is still in the buffer, but the message
  // is about the height.
  EXPECT_EQ(*FirstDifference(e, got.data(), e.rowBytes, e.width, 3),
            "size: expected 4 x 4, got 4 x 3");

  // Nine pixels need a second byte in which only bit 0x80 is a pixel; 0x7F covers the seven
  // others.
  const ExpectedImage bw =
      ExpectedScan(MakeScan({In(1), In(1), In(2), In(2)}, 9, twain::TWPT_BW, 1));
  std::vector<uint8_t> bits = bw.data;
  bits[bw.rowBytes - 1] ^= 0x7F;  // padding bits past the 9th pixel do not count
  EXPECT_FALSE(FirstDifference(bw, bits.data(), bw.rowBytes, bw.width, bw.height));
}

}  // namespace
}  // namespace vscan
