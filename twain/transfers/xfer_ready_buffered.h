// The buffered memory transfer of one image, for the single-image and the
// multi-image transfer.
#pragma once

#include <string>

#include "twain/connection/grec.h"
#include "twain/transfers/xfer_ready.h"

namespace korvel::engine {

// Receives the image strip by strip into fBitmap (or, with a delayed
// description, into private copies written once describeAgain has sized the
// image) and ends the transfer with MSG_ENDXFER. The multi-image form
// numbers every image's rows from 0, turns a jam, double feed or empty
// feeder into a cancel and reads the caption; the single-image form crops
// the image to the strips received. An answer outside the protocol, a strip
// that would read beyond what the source filled, strips of an unknown-size
// image beyond the pixel limit, or a long row of requests without data ends
// the transfer as failed.
void BufferedTransfer(TGrec& grec, TImageTransfer& t, const TDescribeAgain& describeAgain,
                      std::string& caption);

}  // namespace korvel::engine
