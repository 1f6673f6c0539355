// What one scan delivers: its geometry and the canonical pixels of a row.
// The virtual source renders from here and the tests expect from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sources/virtual/device/chart.h"
#include "sources/virtual/device/fixed.h"
#include "sources/virtual/device/glass.h"

namespace vscan {

// Left, top, right, bottom in inches, as DAT_IMAGELAYOUT's frame.
struct Frame {
  Fixed left;
  Fixed top;
  Fixed right;
  Fixed bottom;
  friend constexpr bool operator==(const Frame&, const Frame&) = default;
};

// What lies under the scan: the chart of a page, or an image on the glass.
struct ScanSource {
  int32_t page = 0;
  std::shared_ptr<const GlassImage> glass;
};

// TWAIN pixel type (TWPT_BW, TWPT_GRAY, TWPT_RGB, TWPT_PALETTE) and bits per
// pixel: BW 1; GRAY 8 or 16; RGB 24 or 48; PALETTE 8.
struct ScanSetup {
  ScanSource source;
  Frame frame;
  Fixed xResolution = Fixed::FromInt(100);
  Fixed yResolution = Fixed::FromInt(100);
  uint16_t pixelType = 2;
  uint16_t bitsPerPixel = 24;
  uint8_t threshold = 128;
};

// Why a setup cannot be rendered (bad pixel type and depth, empty or inverted
// frame, resolution not above 0), or nothing.
std::optional<std::string> CheckSetup(const ScanSetup& setup);

// round((R - L) * X) and round((B - T) * Y), halves up.
int32_t ScanWidth(const ScanSetup& setup);
int32_t ScanLength(const ScanSetup& setup);

uint16_t SamplesPerPixel(const ScanSetup& setup);
uint16_t BitsPerSample(const ScanSetup& setup);

// Bytes of one row without padding.
uint32_t MinBytesPerRow(const ScanSetup& setup);

// Position (1/65536 inch) sampled by pixel (col, row): L + (col + 0.5) / X,
// T + (row + 0.5) / Y, rounded down.
struct Position {
  int64_t x;
  int64_t y;
};
Position SamplePosition(const ScanSetup& setup, int32_t col, int32_t row);

// 16-bit colour of pixel (col, row) before reduction to the pixel type.
Rgb16 SampleColour(const ScanSetup& setup, int32_t col, int32_t row);

// Palette of TWPT_PALETTE scans: index = RRRGGGBB of the 8-bit colour; entry
// i expands the bits back to 8 bits per channel.
struct Rgb8 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend constexpr bool operator==(Rgb8, Rgb8) = default;
};
inline uint8_t PaletteIndex(Rgb16 colour) {
  return static_cast<uint8_t>((colour.r >> 8 & 0xE0) | (colour.g >> 11 & 0x1C) | (colour.b >> 14));
}
Rgb8 PaletteEntry(uint8_t index);

// Columns [firstCol, firstCol + cols) of one row in TWAIN chunky layout:
// RGB order, 16-bit samples little-endian, 1 bit per pixel most significant
// bit first with 1 = white (TWPF_CHOCOLATE), starting at bit 0 of `out`;
// palette indices for TWPT_PALETTE. Writes exactly the bytes of those
// columns ((cols * bits + 7) / 8); unused trailing bits are 0.
void RenderRow(const ScanSetup& setup, int32_t row, int32_t firstCol, int32_t cols, uint8_t* out);

}  // namespace vscan
