// The rows of a page for the transfers that need it whole (native DIB and
// image files): packed rows top-down in the memory-transfer layout, given by
// the driver on demand, kept whole in memory, or taken as they arrive.
#pragma once

#include <cstdint>
#include <functional>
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
  uint16_t pixelType = 0;    // TWPT_BW, TWPT_GRAY, TWPT_RGB or TWPT_PALETTE (8-bit indices)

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

// Sample order of colour rows: TWAIN's, or the DIB's.
enum class ChannelOrder { rgb, bgr };

struct PaletteColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// A page whose rows its driver writes when a transfer asks for them. The
// image files ask for them top-down, once each; the DIB in any order.
struct PageRows {
  PageShape shape;
  int32_t rows = 0;
  double dpiX = 0;  // 0: not known
  double dpiY = 0;
  std::vector<PaletteColour> palette;  // the 256 colours of TWPT_PALETTE's indices
  // Writes row `y` (0 at the top), shape.packedBytes bytes, into `out`.
  std::function<void(int32_t y, ChannelOrder order, uint8_t* out)> row;
  // True once the rows stopped coming (the scan was cancelled or failed): a
  // writer then stops. Rows that cannot stop leave it empty.
  std::function<bool()> stopped;

  bool Stopped() const { return stopped && stopped(); }
};

// The rows of `image`, which must outlive them.
PageRows RowsOf(const CollectedImage& image);

// The rows of a page as a scanner delivers them, for the image files: `next`
// gives the next row (shape.packedBytes bytes, valid until the next call),
// or null when the page stops, which stops the writer. Asking for a row out
// of order is a misuse (std::logic_error).
PageRows ArrivingRows(const PageShape& shape, int32_t rows, double dpiX, double dpiY,
                      std::function<const uint8_t*()> next);

// Beyond any scanner, and within every file format's field.
inline constexpr double kMaxDpi = 65535;
// A resolution an image can carry.
bool DpiFits(double dpi);
// Dots per inch as the pixels per metre of DIB, BMP and PNG headers.
int32_t PelsPerMetre(double dpi);

// A packed DIB in a new block of `memory` (the caller owns it): 1 bit with the
// table black, white; 8-bit grey with a grey ramp; palette indices with the
// palette; 16-bit grey as 16 bits per pixel without a table; colour as B, G,
// R of 8 or 16 bits. Throws std::bad_alloc when the block cannot be had.
twain::TW_HANDLE BuildDib(const EntryPoints& memory, const PageRows& page);
inline twain::TW_HANDLE BuildDib(const EntryPoints& memory, const CollectedImage& image) {
  return BuildDib(memory, RowsOf(image));
}

// The DIB as BuildDib lays it out, in parts for a BMP file: the header with
// its colour table, and the rows bottom-up, each padded to the row stride.
class DibWriter {
 public:
  explicit DibWriter(const PageRows& page);
  size_t TotalBytes() const { return fBitsOffset + fStride * size_t(fPage.rows); }
  size_t BitsOffset() const { return fBitsOffset; }
  size_t Stride() const { return fStride; }
  // The header and the table: BitsOffset bytes.
  void Head(uint8_t* out) const;
  // The k-th row of the DIB (the page's row rows - 1 - k): Stride bytes.
  void Row(int32_t k, uint8_t* out) const { PageRow(fPage.rows - 1 - k, out); }
  // The page's row y as the DIB holds it: Stride bytes.
  void PageRow(int32_t y, uint8_t* out) const;

 private:
  const PageRows& fPage;
  size_t fStride;
  size_t fBitsOffset;
};

}  // namespace korvel::source
