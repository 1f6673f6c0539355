#include "sources/kit/memory_strip.h"

#include <cstring>

namespace korvel::source {

using namespace twain;

Reply WriteStrip(std::span<uint8_t> buffer, const StripRows& strip, const StripRowWriter& row,
                 TW_IMAGEMEMXFER& xfer) {
  if (strip.rows <= 0 || strip.bytesPerRow < strip.rowBytes ||
      static_cast<uint64_t>(strip.rows) * strip.bytesPerRow > buffer.size()) {
    return Reply::Failure(TWCC_BADVALUE);
  }
  for (int32_t r = 0; r < strip.rows; ++r) {
    uint8_t* out = buffer.data() + size_t(r) * strip.bytesPerRow;
    if (!row(strip.firstRow + r, out)) return Reply::Failure(TWCC_BUMMER);
    std::memset(out + strip.rowBytes, 0, strip.bytesPerRow - strip.rowBytes);
  }
  xfer.Compression = TWCP_NONE;
  xfer.BytesPerRow = strip.bytesPerRow;
  xfer.Columns = static_cast<TW_UINT32>(strip.cols);
  xfer.Rows = static_cast<TW_UINT32>(strip.rows);
  xfer.XOffset = static_cast<TW_UINT32>(strip.firstCol);
  xfer.YOffset = static_cast<TW_UINT32>(strip.firstRow);
  xfer.BytesWritten = static_cast<TW_UINT32>(size_t(strip.rows) * strip.bytesPerRow);
  return Reply::Success();
}

}  // namespace korvel::source
