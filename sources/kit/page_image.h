// A whole page in memory, for the transfers that need it whole (native DIB
// and image files): packed rows top-down in the memory-transfer layout.
#pragma once

#include <cstdint>
#include <vector>

#include "sources/kit/entry_points.h"
#include "sources/kit/row_store.h"
#include "twain/protocol/twain_protocol.h"

namespace korvel::source {

// What the rows of a page hold.
struct PageShape {
  int32_t width = 0;         // pixels per row
  uint32_t packedBytes = 0;  // bytes the pixels of one row need
  int32_t depth = 8;         // bits per sample: 1, 8 or 16
  int32_t samples = 1;       // per pixel: 1 grey, 3 colour
  uint16_t pixelType = 0;    // TWPT_BW, TWPT_GRAY or TWPT_RGB

  int32_t BitsPerPixel() const { return depth * samples; }
};

struct CollectedImage {
  PageShape shape;
  int32_t rows = 0;
  double dpiX = 0;  // 0: not known
  double dpiY = 0;
  RowStore store;  // rows of shape.packedBytes

  const uint8_t* Row(int32_t y) const { return store.Row(static_cast<size_t>(y)); }
};

// Beyond any scanner, and within every file format's field.
inline constexpr double kMaxDpi = 65535;
// A resolution an image can carry.
bool DpiFits(double dpi);

// A packed DIB in a new block of `memory` (the caller owns it): 1 bit with the
// table black, white; 8-bit grey with a grey ramp; 16-bit grey as 16 bits per
// pixel without a table; colour as B, G, R of 8 or 16 bits. Throws
// std::bad_alloc when the block cannot be had.
twain::TW_HANDLE BuildDib(const EntryPoints& memory, const CollectedImage& image);

// The DIB's bytes as BuildDib lays them out, for a BMP file.
std::vector<uint8_t> DibBytes(const CollectedImage& image);

}  // namespace korvel::source
