// Writing one received memory strip into the destination image.
#pragma once

#include "image/bitmap.h"
#include "twain/grec.h"
#include "twain/protocol/twain_protocol.h"

// Converts the strip's rows into image by info.BitsPerPixel and the record's
// NativePixelFormat and grows ReceivedRect. With lock set, strip.Memory is
// the transfer buffer (a handle, or a pointer with TWMF_POINTER); without
// it, a plain pointer to Memory.Length bytes. A strip whose rows do not lie
// inside both the buffer and BytesWritten is refused: nothing is written and
// the result is false. Exceptions are traced and raised again.
bool CopyBuffer(TGrec& grec, TKVBitmap& image, const twain::TW_IMAGEINFO& info, bool lock,
                const twain::TW_IMAGEMEMXFER& strip);
