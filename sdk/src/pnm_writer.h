// PNM as scanimage writes it: the same header, then the rows as SANE gives
// them (P4 with 1 = black, 16-bit samples big-endian).
#pragma once

#include "byte_sink.h"
#include "korvel/page.h"

namespace korvel::sdk {

void WritePnm(const Page& page, ByteSink& sink);

}  // namespace korvel::sdk
