// Writing one received memory strip into the destination image.
#pragma once

#include "image/bitmap.h"
#include "twain/connection/grec.h"
#include "twain/protocol/twain_protocol.h"

// Converts the strip's rows into image by info.BitsPerPixel and the record's
// NativePixelFormat and grows ReceivedRect. With lock set, strip.Memory is
// the transfer buffer (a handle, or a pointer with TWMF_POINTER); without
// it, a plain pointer to Memory.Length bytes. The rows read (all but the last
// in full, the last as far as its columns use it) must lie inside both the
// buffer and BytesWritten; a strip that would read beyond either is refused
// with the limit traced: nothing is written and the result is false.
// Exceptions are traced and raised again.
bool CopyBuffer(TGrec& grec, TKVBitmap& image, const twain::TW_IMAGEINFO& info, bool lock,
                const twain::TW_IMAGEMEMXFER& strip);
