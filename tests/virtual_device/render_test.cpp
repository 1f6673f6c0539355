// Strips, planes, tiles, PackBits and the DIB agree with the expected image.
#include "sources/virtual/device/render.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sources/virtual/device/expect.h"
#include "sources/virtual/page_rows.h"
#include "win/memory.h"

namespace vscan {
namespace {

// The frame is 2.7 x 1.9 inches, at 50 dpi about 135 x 95 pixels. Neither is a round number of
// bytes or strips, and the frame starts away from the page's corner, so offsets and partial bytes
// are exercised.
ScanSetup MakeScan(uint16_t pixelType, uint16_t bits, int32_t dpi = 50) {
  ScanSetup s;
  s.frame = {Fixed::FromDouble(0.4), Fixed::FromDouble(0.3), Fixed::FromDouble(3.1),
             Fixed::FromDouble(2.2)};
  s.xResolution = s.yResolution = Fixed::FromInt(dpi);
  s.pixelType = pixelType;
  s.bitsPerPixel = bits;
  return s;
}

struct Kind {
  uint16_t pixelType;
  uint16_t bits;
};
// The bits are those of a whole pixel, so RGB appears as 24 and 48. The tests that loop over this
// table cover each kind.
const Kind kKinds[] = {{twain::TWPT_BW, 1},   {twain::TWPT_GRAY, 8}, {twain::TWPT_GRAY, 16},
                       {twain::TWPT_RGB, 24}, {twain::TWPT_RGB, 48}, {twain::TWPT_PALETTE, 8}};

// Bit `x` of a 1-bit row.
int Bit(const uint8_t* row, int32_t x) { return row[x / 8] >> (7 - x % 8) & 1; }

TEST(RenderStrip, StripsOfAnyRowLengthRebuildTheExpectedImage) {
  for (const Kind& k : kKinds) {
    const ScanSetup s = MakeScan(k.pixelType, k.bits);
    const ExpectedImage e = ExpectedScan(s);
    for (uint32_t alignment : {0u, 4u, 64u}) {
      const uint32_t bytesPerRow = AlignedRowBytes(s, e.width, Plane::chunky, alignment);
      const int32_t rowsPerStrip = 7;
      // The buffer starts as 0xAA so that a byte RenderStrip leaves untouched shows up, padding
      // included.
      std::vector<uint8_t> image(static_cast<size_t>(bytesPerRow) * e.height, 0xAA);
      for (int32_t y = 0; y < e.height; y += rowsPerStrip) {
        // The last strip is cut to the rows that remain, since a strip running past the image is
        // refused.
        const Strip strip{0, e.width, y, std::min(rowsPerStrip, e.height - y)};
        ASSERT_TRUE(RenderStrip(s, strip, {bytesPerRow, Plane::chunky},
                                std::span(image).subspan(static_cast<size_t>(y) * bytesPerRow)));
      }
      const auto difference = FirstDifference(e, image.data(), bytesPerRow, e.width, e.height);
      EXPECT_FALSE(difference) << k.bits << " bits, alignment " << alignment << ": " << *difference;
      // Only a row longer than its pixels has padding to look at; without this check the last byte
      // would be picture data.
      if (bytesPerRow > e.rowBytes) {
        EXPECT_EQ(image[bytesPerRow - 1], 0) << "padding is zero";
      }
    }
  }
}

TEST(RenderStrip, TilesWithOffsetsStartAtTheirFirstColumn) {
  for (const Kind& k : kKinds) {
    const ScanSetup s = MakeScan(k.pixelType, k.bits);
    const ExpectedImage e = ExpectedScan(s);
    // Column 13 is in the middle of a byte at 1 bit per pixel, so the renderer has to shift the
    // bits to begin the tile at the top of its first byte. Comparing pixel by pixel leaves out the
    // spare bits after 21 columns.
    const Strip tile{13, 21, 5, 4};
    const uint32_t bytesPerRow = StripRowBytes(s, tile.cols, Plane::chunky);
    std::vector<uint8_t> out(bytesPerRow * 4);
    ASSERT_TRUE(RenderStrip(s, tile, {bytesPerRow, Plane::chunky}, out));
    for (int32_t r = 0; r < tile.rows; ++r) {
      const uint8_t* want = e.Row(tile.firstRow + r);
      const uint8_t* got = out.data() + r * bytesPerRow;
      for (int32_t i = 0; i < tile.cols; ++i) {
        if (k.bits == 1) {
          ASSERT_EQ(Bit(got, i), Bit(want, tile.firstCol + i)) << i;
        } else {
          const size_t bytes = k.bits / 8;
          ASSERT_EQ(std::memcmp(got + i * bytes, want + (tile.firstCol + i) * bytes, bytes), 0)
              << k.bits << " bits, column " << i;
        }
      }
    }
  }
}

TEST(RenderStrip, PlanesHoldOneChannelEach) {
  for (uint16_t bits : {uint16_t{24}, uint16_t{48}}) {
    const ScanSetup s = MakeScan(twain::TWPT_RGB, bits);
    const ExpectedImage e = ExpectedScan(s);
    // Bytes per channel: 1 for 24-bit pixels and 2 for 48-bit ones.
    const size_t sample = bits / 24;
    const Plane planes[] = {Plane::red, Plane::green, Plane::blue};
    for (size_t p = 0; p < 3; ++p) {
      const uint32_t bytesPerRow = StripRowBytes(s, e.width, planes[p]);
      ASSERT_EQ(bytesPerRow, e.width * sample);
      std::vector<uint8_t> out(bytesPerRow * 3);
      ASSERT_TRUE(RenderStrip(s, {0, e.width, 10, 3}, {bytesPerRow, planes[p]}, out));
      for (int32_t r = 0; r < 3; ++r) {
        for (int32_t x = 0; x < e.width; ++x) {
          // A plane packs its samples side by side, while the expected row has them three apart.
          // For 48 bits, green of column 2 is at sample 2 of its plane and at byte (3 * 2 + 1) * 2
          // = 14 of the row.
          ASSERT_EQ(std::memcmp(out.data() + r * bytesPerRow + x * sample,
                                e.Row(10 + r) + (3 * x + p) * sample, sample),
                    0);
        }
      }
    }
  }
  std::vector<uint8_t> grey(10);
  // Grey has no colour planes, so asking for its red one is refused.
  EXPECT_FALSE(RenderStrip(MakeScan(twain::TWPT_GRAY, 8), {0, 10, 0, 1}, {10, Plane::red}, grey));
}

TEST(RenderStrip, RefusesWhatDoesNotFit) {
  const ScanSetup s = MakeScan(twain::TWPT_RGB, 24);
  const int32_t width = ScanWidth(s);
  const int32_t length = ScanLength(s);
  const uint32_t row = StripRowBytes(s, width, Plane::chunky);
  std::vector<uint8_t> out(row * 2);
  // The last two rows just fit both image and buffer. Each refusal below breaks one limit: past
  // the last row, past the right edge, three rows in a buffer for two, and a row one byte too
  // short.
  EXPECT_TRUE(RenderStrip(s, {0, width, length - 2, 2}, {row, Plane::chunky}, out));
  EXPECT_FALSE(RenderStrip(s, {0, width, length - 1, 2}, {row, Plane::chunky}, out));
  EXPECT_FALSE(RenderStrip(s, {1, width, 0, 1}, {row, Plane::chunky}, out));
  EXPECT_FALSE(RenderStrip(s, {0, width, 0, 3}, {row, Plane::chunky}, out));
  EXPECT_FALSE(RenderStrip(s, {0, width, 0, 1}, {row - 1, Plane::chunky}, out));
  EXPECT_EQ(RowsPerBuffer(65536, row), static_cast<int32_t>(65536 / row));
}

TEST(RenderStrip, LastStripOfALargePageNeedsOnlyItsBuffer) {
  // An A4-sized page at 600 dpi is 4962 x 7014 pixels, 29772 bytes a row, over 200 MB as a whole.
  // A 65536-byte buffer holds two of its rows.
  ScanSetup s = MakeScan(twain::TWPT_RGB, 48, 600);
  s.frame = {{}, {}, Fixed::FromDouble(8.27), Fixed::FromDouble(11.69)};
  const int32_t width = ScanWidth(s);
  const uint32_t row = StripRowBytes(s, width, Plane::chunky);
  std::vector<uint8_t> buffer(65536);
  const int32_t rows = RowsPerBuffer(65536, row);
  ASSERT_GT(rows, 0);
  const int32_t last = ScanLength(s) - rows;
  ASSERT_TRUE(RenderStrip(s, {0, width, last, rows}, {row, Plane::chunky}, buffer));
  std::vector<uint8_t> expected(row);
  // RenderRow gives the page's last row on its own, so the check needs no full expected image.
  RenderRow(s, last + rows - 1, 0, width, expected.data());
  EXPECT_EQ(std::memcmp(buffer.data() + (rows - 1) * row, expected.data(), row), 0);
}

TEST(PackBits, RoundTripsRunsAndLiterals) {
  // The rows cover an empty row, a single byte, literals only, runs mixed with literals, and a run
  // of 300, which has to be split because one PackBits run holds at most 128 bytes.
  const std::vector<std::vector<uint8_t>> rows = {
      {}, {7}, {1, 2, 3, 4, 5}, std::vector<uint8_t>(300, 9), {1, 1, 2, 3, 3, 3, 4, 5, 5},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(UnpackBits(PackBits(row), row.size()), row);
  }
  // A run of n is stored as 257 - n and the byte, so four nines become 253, or 0xFD, and 9.
  // Literals are stored as their count less one, so two bytes are led by a 1.
  EXPECT_EQ(PackBits(std::vector<uint8_t>(4, 9)), (std::vector<uint8_t>{0xFD, 9}));
  EXPECT_EQ(PackBits(std::vector<uint8_t>{1, 2}), (std::vector<uint8_t>{1, 1, 2}));
  const ExpectedImage e = ExpectedScan(MakeScan(twain::TWPT_GRAY, 8));
  const std::vector<uint8_t> row(e.Row(3), e.Row(3) + e.rowBytes);
  EXPECT_EQ(UnpackBits(PackBits(row), row.size()), row);
}

// The native transfer's DIB of the scan, in the platform's global memory.
std::vector<uint8_t> DibOf(const ScanSetup& s) {
  const auto handle = static_cast<HGLOBAL>(ScanDib(korvel::source::EntryPoints{}, s).value());
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(handle));
  // The bytes are copied while the block is locked, since the pointer is no longer valid after the
  // unlock and the free that follow.
  std::vector<uint8_t> dib(bytes, bytes + GlobalSize(handle));
  GlobalUnlock(handle);
  GlobalFree(handle);
  return dib;
}

// The fields mirror the start of a DIB so that its first 40 bytes can be copied straight in. Their
// order and sizes must not change.
struct DibHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(DibHeader) == 40);

// Colour table entries store blue first, the reverse of the RGB order in the expected image.
struct DibColour {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  uint8_t reserved;
};

TEST(Dib, HeaderTableAndBottomUpRows) {
  for (const Kind& k : kKinds) {
    const ScanSetup s = MakeScan(k.pixelType, k.bits);
    const ExpectedImage e = ExpectedScan(s);
    const std::vector<uint8_t> dib = DibOf(s);
    DibHeader h;
    std::memcpy(&h, dib.data(), sizeof h);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, e.width);
    EXPECT_EQ(h.biHeight, e.height);
    EXPECT_EQ(h.biBitCount, k.bits);
    // 50 dpi divided by 0.0254 is 1968.5 pixels per metre, rounded up.
    EXPECT_EQ(h.biXPelsPerMeter, 1969);  // 50 dpi
    // DIB rows are padded to whole 32-bit words: 135 pixels of 24 bits are 405 bytes and take 408.
    const size_t stride = (static_cast<size_t>(e.width) * k.bits + 31) / 32 * 4;
    // The pixels follow the header and the colour table of 4-byte entries, so the table's length
    // has to be known before any row can be found.
    const size_t bitsOffset = 40u + 4u * h.biClrUsed;
    EXPECT_EQ(h.biSizeImage, stride * static_cast<size_t>(e.height));
    ASSERT_EQ(dib.size(), bitsOffset + h.biSizeImage);
    const uint8_t* bits = dib.data() + bitsOffset;
    for (int32_t y = 0; y < e.height; ++y) {
      // Rows are stored bottom up, so image row 0 is the last one in the DIB.
      const uint8_t* got = bits + static_cast<size_t>(e.height - 1 - y) * stride;
      const uint8_t* want = e.Row(y);
      for (int32_t x = 0; x < e.width; ++x) {
        // Colour pixels have red and blue exchanged against the expected image, as whole 2-byte
        // samples at 48 bits. The other kinds keep their bytes as they are, so their rows are
        // compared whole.
        switch (k.bits) {
          case 24:
            ASSERT_EQ(got[3 * x], want[3 * x + 2]);
            ASSERT_EQ(got[3 * x + 2], want[3 * x]);
            break;
          case 48:
            ASSERT_EQ(std::memcmp(got + 6 * x, want + 6 * x + 4, 2), 0);
            ASSERT_EQ(std::memcmp(got + 6 * x + 4, want + 6 * x, 2), 0);
            break;
          default:
            ASSERT_EQ(std::memcmp(got, want, e.rowBytes), 0);
            break;
        }
      }
      // The bytes between a row's pixels and its 4-byte boundary must be zero.
      for (size_t pad = e.rowBytes; pad < stride; ++pad) ASSERT_EQ(got[pad], 0) << "row " << y;
    }
    if (k.bits == 1) {
      const DibColour* table = reinterpret_cast<const DibColour*>(dib.data() + 40);
      EXPECT_EQ(table[0].red, 0);  // 0 is black
      EXPECT_EQ(table[1].red, 255);
    }
    if (k.pixelType == twain::TWPT_PALETTE) {
      const DibColour* table = reinterpret_cast<const DibColour*>(dib.data() + 40);
      EXPECT_EQ(table[0x1C].green, 255);
      EXPECT_EQ(table[0x1C].red, 0);
    }
  }
  // Grey at 32 bits per pixel is no supported kind, so ScanDib must return a failure instead of a
  // handle.
  ScanSetup bad = MakeScan(twain::TWPT_GRAY, 8);
  bad.bitsPerPixel = 32;
  EXPECT_FALSE(ScanDib(korvel::source::EntryPoints{}, bad));
}

}  // namespace
}  // namespace vscan
