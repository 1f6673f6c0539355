// Strips received straight into the destination image's rows, so that
// nothing is copied: the application owns the buffer, and a buffer may be
// any memory it points at.
#pragma once

#include <cstdint>

#include "image/bitmap.h"
#include "twain/connection/grec.h"
#include "twain/protocol/twain_protocol.h"

namespace korvel::engine {

// Once a strip in the transfer buffer shows that the source writes whole
// rows of the image's own layout (column 0 on, the image's row length), each
// further request offers the image's next rows instead, as a pointer of the
// buffer's length, while as many rows are left. A strip answered elsewhere
// than offered is moved where it says and ends the offers.
class TRowsInPlace {
 public:
  // After a strip written into the transfer buffer (pointer: the buffer is
  // offered as a pointer, as the image's rows would be).
  void Learn(const TGrec& grec, const twain::TW_IMAGEINFO& info,
             const twain::TW_IMAGEMEMXFER& strip, bool pointer);
  // Points xfer's memory at the image's next rows when they may be offered;
  // true when it did.
  bool Offer(TGrec& grec, uint32_t bufferSize, twain::TW_IMAGEMEMXFER& xfer);
  // The strip answered to an offer, written into the image as CopyBuffer
  // would; false when it is refused.
  bool Receive(TGrec& grec, const twain::TW_IMAGEINFO& info, const twain::TW_IMAGEMEMXFER& strip);
  // The offer was answered without a strip: whatever the source wrote into
  // the rows offered is cleared again (zero, as a new image's rows).
  void Withdraw();

 private:
  void Stop();

  bool fOn = false;
  bool fRefused = false;
  uint32_t fNextRow = 0;
  uint8_t* fOffered = nullptr;
  uint32_t fOfferedBytes = 0;
};

}  // namespace korvel::engine
