// Single images streamed into a sink row by row: PNG, JPEG, and the deflated
// samples of a PDF image. A failure of the sink or the encoder is a
// WriteError.
#pragma once

#include "byte_sink.h"
#include "korvel/page.h"

namespace korvel::sdk {

// Every layout at its own depth, with the resolution.
void WritePng(const Page& page, ByteSink& sink);
// Grey or colour at 8 bits, with the resolution (JFIF); a large page is
// encoded in bands at once, joined by restart markers.
void WriteJpeg(const Page& page, ByteSink& sink);
// Rows first to first + count - 1 as a JPEG image of their own.
void WriteJpegRows(const Page& page, int first, int count, ByteSink& sink);
// The page's rows as they are (16-bit samples big-endian), zlib-deflated.
void WriteDeflated(const Page& page, ByteSink& sink);

}  // namespace korvel::sdk
