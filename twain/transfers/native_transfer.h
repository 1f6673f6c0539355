// The native transfer of one image: a packed DIB in a global memory block.
#pragma once

#include "twain/connection/grec.h"
#include "twain/transfers/xfer_ready.h"

namespace korvel::engine {

// Requests the DIB and imports it into fBitmap; the block is freed on every
// way out. With a delayed description, describeAgain runs first and the DIB
// is imported only when it succeeds.
void NativeTransfer(TGrec& grec, TImageTransfer& t, const TDescribeAgain& describeAgain);

// The outcome of a native or file transfer request other than TWRC_XFERDONE.
void TransferNotDone(TGrec& grec, const char* routine);

}  // namespace korvel::engine
