// Packed DIB of a scan for the native transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sources/virtual/device/row_renderer.h"
#include "sources/virtual/device/scan.h"

namespace vscan {

#pragma pack(push, 2)
// BITMAPINFOHEADER of the BMP format.
struct DibHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // positive: bottom-up
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;  // BI_RGB
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(DibHeader) == 40);

// Colour table entry (RGBQUAD).
struct DibColour {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  uint8_t reserved;
};

struct DibLayout {
  DibHeader header;
  uint32_t colourCount = 0;  // entries after the header: 2 for 1 bit, 256 for 8
  uint32_t rowStride = 0;    // padded to 4 bytes
  size_t bitsOffset = 0;     // from the start of the header
  size_t totalSize = 0;
};

// 1 bit: table black, white; 8-bit grey: grey ramp; palette: the scan's
// palette; 16-bit grey: 16 bits per pixel little-endian, no table; 24: B, G,
// R; 48: B, G, R 16-bit samples.
DibLayout DescribeDib(const ScanSetup& setup);

std::vector<DibColour> DibColourTable(const ScanSetup& setup);

// The renderer of a scan's rows in DIB order.
RowRenderer DibRowRenderer(const ScanSetup& setup);

// Image row `row` (top-down numbering) in DIB order, rowStride bytes with
// zero padding; `renderer` comes from DibRowRenderer.
void RenderDibRow(const RowRenderer& renderer, const DibLayout& layout, int32_t row, uint8_t* out);

// Writes the whole DIB (header, table, bottom-up rows) into `out`, row by
// row. Returns false, writing nothing, when `out` is smaller than totalSize.
bool WriteDib(const ScanSetup& setup, std::span<uint8_t> out);

}  // namespace vscan
