#include "twain/transfers/rows_in_place.h"

#include <cstring>
#include <utility>
#include <vector>

#include "twain/transfers/copy_buffer.h"

namespace korvel::engine {

void TRowsInPlace::Learn(const TGrec& grec, const twain::TW_IMAGEINFO& info,
                         const twain::TW_IMAGEMEMXFER& strip, bool pointer) {
  if (fRefused || strip.Rows == 0) return;
  fOn = pointer && grec.fBitmap != nullptr && RowsFitInPlace(grec, *grec.fBitmap, info, strip);
  if (fOn) fNextRow = strip.YOffset + strip.Rows;
}

bool TRowsInPlace::Offer(TGrec& grec, uint32_t bufferSize, twain::TW_IMAGEMEMXFER& xfer) {
  fOffered = nullptr;
  if (!fOn || grec.fBitmap == nullptr || bufferSize == 0) return false;
  TKVBitmap& image = *grec.fBitmap;
  // Only where a buffer's length of rows is left: the source sees the length it was offered
  // before, and every byte it may write lies in the image.
  const auto height = static_cast<uint64_t>(image.Height());
  if (fNextRow >= height ||
      (height - fNextRow) * static_cast<uint64_t>(image.RowLen()) < bufferSize) {
    return false;
  }
  // The source's writes then find the pages there, as a copy's would.
  const auto rowLen = static_cast<uint32_t>(image.RowLen());
  image.CommitRows(static_cast<int32_t>(fNextRow),
                   static_cast<int32_t>((bufferSize + rowLen - 1) / rowLen));
  fOffered = image.Scanline(static_cast<int32_t>(fNextRow));
  fOfferedBytes = bufferSize;
  xfer.Memory.Flags = twain::TWMF_APPOWNS | twain::TWMF_POINTER;
  xfer.Memory.Length = fOfferedBytes;
  xfer.Memory.TheMem = fOffered;
  return true;
}

bool TRowsInPlace::Receive(TGrec& grec, const twain::TW_IMAGEINFO& info,
                           const twain::TW_IMAGEMEMXFER& strip) {
  TKVBitmap& image = *grec.fBitmap;
  twain::TW_IMAGEMEMXFER written = strip;
  written.Memory = {twain::TWMF_APPOWNS | twain::TWMF_POINTER, fOfferedBytes, fOffered};
  uint8_t* const offered = std::exchange(fOffered, nullptr);
  if (strip.YOffset == fNextRow && strip.Rows != 0 &&
      uint64_t{strip.Rows} * static_cast<uint64_t>(image.RowLen()) <= fOfferedBytes &&
      RowsFitInPlace(grec, image, info, strip)) {
    fNextRow += strip.Rows;
    return FinishRowsInPlace(grec, image, info, written);
  }
  // Elsewhere than offered: out of the rows offered, which get their zeros back, and from the
  // copy where the strip says.
  Stop();
  std::vector<uint8_t> bytes(offered, offered + fOfferedBytes);
  std::memset(offered, 0, fOfferedBytes);
  written.Memory.TheMem = bytes.data();
  return CopyBuffer(grec, image, info, false, written);
}

void TRowsInPlace::Withdraw() {
  if (fOffered != nullptr) std::memset(fOffered, 0, fOfferedBytes);
  fOffered = nullptr;
}

void TRowsInPlace::Stop() {
  fOn = false;
  fRefused = true;
}

}  // namespace korvel::engine
