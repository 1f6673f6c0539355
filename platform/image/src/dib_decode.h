// Decoding of a DIB (BITMAPINFOHEADER, colour table, rows) held in memory or
// read as it is decoded, shared by the import from global memory and the BMP
// file reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "image/bitmap.h"

namespace kvimage {

struct TDIBInfo {
  int32_t dpiX = 0;  // 0 when the header gives none
  int32_t dpiY = 0;
  int32_t bitCount = 0;
  std::vector<TKVRGB> palette;
};

enum class TDIBTarget {
  // kv1g for 1 bit, kv24RGB for everything else.
  bilevelOrRGB,
  // As above, but a grey-ramp 8-bit image stays kv8g, 16 bits kv16g, 48 bits kv48RGB.
  keepDepth,
};

// data/size: the block from the header on. bitsOffset: where the rows start,
// counted from the header; none means right after the colour table. Everything
// is checked against size before a byte is read; a DIB that does not fit, or
// one of a kind not read, raises EKVImageError and leaves out unchanged.
//
// 16 bits per pixel without bit fields is read as one grey sample, as scanners
// deliver it; with bit fields, as masked RGB.
TDIBInfo DecodeDIB(const uint8_t* data, size_t size, std::optional<size_t> bitsOffset,
                   TDIBTarget target, TKVBitmap& out);

// Where the rows of a DIB lie that an image of kv24RGB can keep as its own:
// 24 bits per pixel without compression, rows of the image's row length.
struct TKeepableRows {
  uint64_t bitsStart = 0;
  uint64_t stride = 0;
  int32_t width = 0;
  int32_t rows = 0;
  bool bottomUp = false;
};

// The rows of data/size as DecodeDIB would read them to bilevelOrRGB, or none
// for a DIB of another kind; a DIB that does not fit raises EKVImageError.
std::optional<TKeepableRows> KeepableRows(const uint8_t* data, size_t size);

// Reads `bytes` bytes of a DIB from `offset` on (counted from the header)
// into `to`, or raises EKVImageError.
using TDIBReader = std::function<void(uint64_t offset, uint8_t* to, size_t bytes)>;

// The same for a DIB of `size` bytes that is not in memory: only its header
// and colour table are read whole, then one row at a time, each decoded
// straight into out. A DIB that does not fit raises EKVImageError before out
// changes; a failing read leaves out with the rows read so far.
TDIBInfo ReadDIB(uint64_t size, std::optional<size_t> bitsOffset, TDIBTarget target,
                 const TDIBReader& read, TKVBitmap& out);

}  // namespace kvimage
