/*
 * Derives sample counts and widths from a page's layout and copies single rows into a caller's
 * buffer in the form a file format takes. Both row functions replace the buffer's old contents, so
 * one vector can serve every row of a page.
 */
#include "sample_rows.h"

#include <bit>
#include <cstring>
#include <utility>

namespace korvel::sdk {

int SamplesOf(PixelLayout layout) {
  return layout == PixelLayout::Rgb8 || layout == PixelLayout::Rgb16 ? 3 : 1;
}

int SampleBitsOf(PixelLayout layout) { return BitsPerPixel(layout) / SamplesOf(layout); }

void BigEndianRow(const Page& page, int y, std::vector<uint8_t>& out) {
  const std::span<const uint8_t> row = page.Row(y);
  out.assign(row.begin(), row.end());
  if (SampleBitsOf(page.Layout()) != 16 || std::endian::native == std::endian::big) return;
  for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
}

void EightBitRow(const Page& page, int y, std::vector<uint8_t>& out) {
  const std::span<const uint8_t> row = page.Row(y);
  const size_t samples = static_cast<size_t>(page.Width()) * SamplesOf(page.Layout());
  out.resize(samples);
  switch (SampleBitsOf(page.Layout())) {
    case 1:
      // The leftmost pixel is the top bit of its byte: x = 10 tests mask 0x20 of byte 1.
      for (size_t x = 0; x < samples; ++x) out[x] = (row[x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0;
      return;
    case 16:
      for (size_t i = 0; i < samples; ++i) {
        // Copied out bytewise because the row need not be aligned for uint16_t.
        uint16_t word;
        std::memcpy(&word, row.data() + 2 * i, 2);
        out[i] = static_cast<uint8_t>(word >> 8);
      }
      return;
    default:
      std::memcpy(out.data(), row.data(), samples);
  }
}

}  // namespace korvel::sdk
