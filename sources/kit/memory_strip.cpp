/*
 * Fills an application's transfer buffer with rows of an image and describes the strip in its
 * TW_IMAGEMEMXFER. WriteStrip delivers exactly the rows asked for or fails; WriteComingRows
 * delivers as many as fit and come. Both check the buffer before writing and fill in the
 * description only on success.
 */
#include "sources/kit/memory_strip.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace korvel::source {

using namespace twain;

namespace {

// The product is taken in 64 bits: 70000 rows of 70000 bytes would wrap in 32 and seem to fit. The
// row length test keeps the subtraction in Pad from wrapping.
bool Holds(std::span<uint8_t> buffer, const StripRows& strip) {
  return strip.rows > 0 && strip.bytesPerRow >= strip.rowBytes &&
         static_cast<uint64_t>(strip.rows) * strip.bytesPerRow <= buffer.size();
}

void Describe(const StripRows& strip, TW_IMAGEMEMXFER& xfer) {
  xfer.Compression = TWCP_NONE;
  xfer.BytesPerRow = strip.bytesPerRow;
  xfer.Columns = static_cast<TW_UINT32>(strip.cols);
  xfer.Rows = static_cast<TW_UINT32>(strip.rows);
  xfer.XOffset = static_cast<TW_UINT32>(strip.firstCol);
  xfer.YOffset = static_cast<TW_UINT32>(strip.firstRow);
  // Counts the padding of each row too.
  xfer.BytesWritten = static_cast<TW_UINT32>(size_t(strip.rows) * strip.bytesPerRow);
}

uint8_t* RowAt(std::span<uint8_t> buffer, const StripRows& strip, int32_t r) {
  return buffer.data() + size_t(r) * strip.bytesPerRow;
}

void Pad(const StripRows& strip, uint8_t* out) {
  std::memset(out + strip.rowBytes, 0, strip.bytesPerRow - strip.rowBytes);
}

}  // namespace

Reply WriteStrip(std::span<uint8_t> buffer, const StripRows& strip, const StripRowWriter& row,
                 TW_IMAGEMEMXFER& xfer) {
  if (!Holds(buffer, strip)) return Reply::Failure(TWCC_BADVALUE);
  for (int32_t r = 0; r < strip.rows; ++r) {
    uint8_t* out = RowAt(buffer, strip, r);
    if (!row(strip.firstRow + r, out)) return Reply::Failure(TWCC_BUMMER);
    Pad(strip, out);
  }
  Describe(strip, xfer);
  return Reply::Success();
}

Reply WriteComingRows(std::span<uint8_t> buffer, StripRows strip, const StripRowSource& next,
                      TW_IMAGEMEMXFER& xfer) {
  strip.rows = std::min(strip.rows, RowsFitting(buffer, strip.bytesPerRow));
  if (!Holds(buffer, strip)) return Reply::Failure(TWCC_BADVALUE);
  int32_t came = 0;
  while (came < strip.rows) {
    uint8_t* out = RowAt(buffer, strip, came);
    // The end of the rows is no failure: even none at all gives success, with Rows at 0.
    if (!next(out)) break;
    Pad(strip, out);
    ++came;
  }
  strip.rows = came;
  Describe(strip, xfer);
  return Reply::Success();
}

int32_t RowsFitting(std::span<const uint8_t> buffer, uint32_t bytesPerRow) {
  if (bytesPerRow == 0) return 0;
  // Capped before the cast: 10000 bytes hold 33 rows of 300.
  return static_cast<int32_t>(std::min<size_t>(buffer.size() / bytesPerRow, INT32_MAX));
}

}  // namespace korvel::source
