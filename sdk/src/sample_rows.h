// The rows of a page as the file formats take their samples.
#pragma once

#include <cstdint>
#include <vector>

#include "korvel/page.h"

namespace korvel::sdk {

// Samples per pixel: 1 grey or lineart, 3 colour.
int SamplesOf(PixelLayout layout);
// Bits per sample: 1, 8 or 16.
int SampleBitsOf(PixelLayout layout);

// Row y with 16-bit samples big-endian, the rest as it is.
void BigEndianRow(const Page& page, int y, std::vector<uint8_t>& out);
// Row y at 8 bits a sample: lineart as 0 or 255, 16-bit samples by their
// high byte.
void EightBitRow(const Page& page, int y, std::vector<uint8_t>& out);

}  // namespace korvel::sdk
