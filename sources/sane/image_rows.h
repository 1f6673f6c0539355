// A whole page in memory, for the transfers that need it whole (native DIB
// and image files): packed rows top-down in the memory-transfer layout.
#pragma once

#include <cstdint>
#include <vector>

#include "sources/kit/entry_points.h"
#include "sources/sane/image_shape.h"
#include "sources/sane/page_scan.h"
#include "sources/sane/row_store.h"

namespace ksane {

struct CollectedImage {
  ImageShape shape;
  int32_t rows = 0;
  double dpiX = 0;  // 0: not known
  double dpiY = 0;
  RowStore store;  // rows of shape.packedBytes

  const uint8_t* Row(int32_t y) const { return store.Row(static_cast<size_t>(y)); }
};

// Every row the page still has, memory taken as they come; a page that
// stops on a fault leaves its fault in the scan.
CollectedImage CollectRows(PageScan& page, double dpiX, double dpiY);

// A packed DIB in a new block of `memory` (the caller owns it): 1 bit with the
// table black, white; 8-bit grey with a grey ramp; 16-bit grey as 16 bits per
// pixel without a table; colour as B, G, R of 8 or 16 bits. Throws
// std::bad_alloc when the block cannot be had.
twain::TW_HANDLE BuildDib(const korvel::source::EntryPoints& memory, const CollectedImage& image);

// The DIB's bytes as BuildDib lays them out, for a BMP file.
std::vector<uint8_t> DibBytes(const CollectedImage& image);

}  // namespace ksane
