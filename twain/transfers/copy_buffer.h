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

// Whether a strip of this layout, written by the source straight into the
// image's rows from its YOffset on, becomes what CopyBuffer would write once
// FinishRowsInPlace has run: whole rows of the image's row length from
// column 0, inside the image, in a depth stored as sent or with red and blue
// exchanged.
bool RowsFitInPlace(const TGrec& grec, const TKVBitmap& image, const twain::TW_IMAGEINFO& info,
                    const twain::TW_IMAGEMEMXFER& strip);

// The rows of a strip that fits in place, whose Memory is the image's rows
// from YOffset on that the source wrote: traced as CopyBuffer traces, refused
// (and cleared) as it refuses a strip that reads beyond BytesWritten or
// Memory.Length, else ReceivedRect grown and the rows turned into the
// image's format where they lie.
bool FinishRowsInPlace(TGrec& grec, TKVBitmap& image, const twain::TW_IMAGEINFO& info,
                       const twain::TW_IMAGEMEMXFER& strip);
