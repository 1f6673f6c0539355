/*
 * Maps a scan's pixels to points on the page and turns the colours found there into bytes. The
 * frame and resolutions give the pixel counts, each pixel is sampled at its centre, and the colour
 * comes from the glass image or the chart. CheckSetup has to accept a setup before positions are
 * computed or rows rendered, because those steps divide by the resolution without testing it.
 * RowRenderer builds on the same checks, sizes and positions, so changes to the rounding here move
 * its samples as well.
 */
#include "sources/virtual/device/scan.h"

#include <cstring>

namespace vscan {

namespace {

constexpr int64_t kTwoPow31 = int64_t{1} << 31;
constexpr int64_t kTwoPow32 = int64_t{1} << 32;
// Beyond any scanner: 100 inches at 10000 dpi.
constexpr int32_t kMaxPixels = 1000000;

// BitsPerSample relies on these pairs: 24 and 48 divide evenly by the three RGB samples.
bool IsOffered(uint16_t pixelType, uint16_t bitsPerPixel) {
  switch (pixelType) {
    case twain::TWPT_BW:
      return bitsPerPixel == 1;
    case twain::TWPT_GRAY:
      return bitsPerPixel == 8 || bitsPerPixel == 16;
    case twain::TWPT_RGB:
      return bitsPerPixel == 24 || bitsPerPixel == 48;
    case twain::TWPT_PALETTE:
      return bitsPerPixel == 8;
    default:
      return false;
  }
}

// round(length * resolution), both in 1/65536, halves up.
int32_t PixelCount(Fixed from, Fixed to, Fixed resolution) {
  // 8.5 inches at 75 dpi is 637.5 pixels and gives 638. With from at or above 0 the product stays
  // below 2^62, so it fits 64 bits and the count fits 32.
  const int64_t length = int64_t{to.raw} - from.raw;
  if (length <= 0 || resolution.raw <= 0) return 0;
  return static_cast<int32_t>((length * resolution.raw + kTwoPow31) / kTwoPow32);
}

// (index + 0.5) / resolution in 1/65536 inch: (2 index + 1) * 2^31 / resolution.
int64_t Offset(int32_t index, Fixed resolution) {
  // Each offset is computed from its index, so the truncation doesn't add up along a row. At 100
  // dpi, index 0 gives 327 and index 1 gives 983.
  return (2 * int64_t{index} + 1) * kTwoPow31 / resolution.raw;
}

void PutLittleEndian16(uint8_t* out, uint16_t value) {
  out[0] = static_cast<uint8_t>(value & 0xFF);
  out[1] = static_cast<uint8_t>(value >> 8);
}

// A glass image takes precedence; the page number matters only for the chart.
Rgb16 ColourAt(const ScanSource& source, int64_t x, int64_t y) {
  if (source.glass) return source.glass->At(x, y);
  return ChartAt(source.page, x, y);
}

}  // namespace

std::optional<std::string> CheckSetup(const ScanSetup& setup) {
  if (!IsOffered(setup.pixelType, setup.bitsPerPixel)) {
    return "pixel type " + std::to_string(setup.pixelType) + " with " +
           std::to_string(setup.bitsPerPixel) + " bits per pixel is not supported";
  }
  if (setup.xResolution.raw <= 0 || setup.yResolution.raw <= 0) {
    return "resolution must be above 0";
  }
  const Frame& f = setup.frame;
  // This precedes the size checks because PixelCount's product could overflow with a negative
  // origin.
  if (f.left.raw < 0 || f.top.raw < 0 || f.right <= f.left || f.bottom <= f.top) {
    return "frame must have positive size and lie at or after the origin";
  }
  // A frame of positive size can still round to nothing: 0.004 inch at 100 dpi is 0.4 pixels,
  // hence 0.
  if (ScanWidth(setup) <= 0 || ScanLength(setup) <= 0) return "scan has no pixels";
  if (ScanWidth(setup) > kMaxPixels || ScanLength(setup) > kMaxPixels) return "scan is too large";
  return std::nullopt;
}

int32_t ScanWidth(const ScanSetup& setup) {
  return PixelCount(setup.frame.left, setup.frame.right, setup.xResolution);
}

int32_t ScanLength(const ScanSetup& setup) {
  return PixelCount(setup.frame.top, setup.frame.bottom, setup.yResolution);
}

uint16_t SamplesPerPixel(const ScanSetup& setup) {
  return setup.pixelType == twain::TWPT_RGB ? 3 : 1;
}

uint16_t BitsPerSample(const ScanSetup& setup) {
  return static_cast<uint16_t>(setup.bitsPerPixel / SamplesPerPixel(setup));
}

uint32_t MinBytesPerRow(const ScanSetup& setup) {
  // Rounds up to whole bytes without further alignment: 2550 one-bit pixels take 2557 / 8 = 319
  // bytes.
  return static_cast<uint32_t>((int64_t{ScanWidth(setup)} * setup.bitsPerPixel + 7) / 8);
}

Position SamplePosition(const ScanSetup& setup, int32_t col, int32_t row) {
  return Position{setup.frame.left.raw + Offset(col, setup.xResolution),
                  setup.frame.top.raw + Offset(row, setup.yResolution)};
}

Rgb16 SampleColour(const ScanSetup& setup, int32_t col, int32_t row) {
  const Position p = SamplePosition(setup, col, row);
  return ColourAt(setup.source, p.x, p.y);
}

Rgb8 PaletteEntry(uint8_t index) {
  // The index holds 3 bits of red, 3 of green and 2 of blue, each stretched to 0..255. Index 151
  // has the parts 4, 5 and 3 and gives 145, 182, 255.
  return Rgb8{static_cast<uint8_t>((index >> 5) * 255 / 7),
              static_cast<uint8_t>((index >> 2 & 7) * 255 / 7),
              static_cast<uint8_t>((index & 3) * 85)};
}

void RenderRow(const ScanSetup& setup, int32_t row, int32_t firstCol, int32_t cols, uint8_t* out) {
  // The one-bit case below only sets bits for white, so black pixels and the unused bits of the
  // last byte depend on this clearing.
  if (setup.bitsPerPixel == 1) {
    std::memset(out, 0, (static_cast<size_t>(cols) + 7) / 8);
  }
  const int64_t y = setup.frame.top.raw + Offset(row, setup.yResolution);
  for (int32_t i = 0; i < cols; ++i) {
    const Rgb16 c =
        ColourAt(setup.source, setup.frame.left.raw + Offset(firstCol + i, setup.xResolution), y);
    switch (setup.bitsPerPixel) {
      case 1:
        // Bits count from the first requested column, not from the scan's edge: i = 10 sets 0x20
        // in out[1], whatever firstCol is.
        if (!IsBlack(Grey16(c), setup.threshold)) out[i / 8] |= static_cast<uint8_t>(0x80 >> i % 8);
        break;
      case 8:
        out[i] = setup.pixelType == twain::TWPT_PALETTE ? PaletteIndex(c)
                                                        : static_cast<uint8_t>(Grey16(c) >> 8);
        break;
      case 16:
        PutLittleEndian16(out + 2 * i, Grey16(c));
        break;
      case 24:
        out[3 * i] = static_cast<uint8_t>(c.r >> 8);
        out[3 * i + 1] = static_cast<uint8_t>(c.g >> 8);
        out[3 * i + 2] = static_cast<uint8_t>(c.b >> 8);
        break;
      case 48:
        PutLittleEndian16(out + 6 * i, c.r);
        PutLittleEndian16(out + 6 * i + 2, c.g);
        PutLittleEndian16(out + 6 * i + 4, c.b);
        break;
      default:
        break;
    }
  }
}

}  // namespace vscan
