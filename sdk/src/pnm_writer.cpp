/*
 * Writes a page in the binary PNM formats: P4 for lineart, P5 for grey, P6 for colour. The header
 * goes out first, then each row, changed only where the format differs from the page: lineart is
 * inverted and 16-bit samples are written high byte first.
 */
#include "pnm_writer.h"

#include <string>
#include <vector>

#include "sample_rows.h"

namespace korvel::sdk {
namespace {

std::string Header(const Page& page) {
  const std::string size = std::to_string(page.Width()) + " " + std::to_string(page.Height());
  switch (page.Layout()) {
    case PixelLayout::Lineart1:
      return "P4\n# SANE data follows\n" + size + "\n";
    case PixelLayout::Gray8:
      return "P5\n# SANE data follows\n" + size + "\n255\n";
    case PixelLayout::Gray16:
      return "P5\n# SANE data follows\n" + size + "\n65535\n";
    case PixelLayout::Rgb8:
      return "P6\n# SANE data follows\n" + size + "\n255\n";
    case PixelLayout::Rgb16:
      break;
  }
  // The maximum of 65535 tells readers that each sample takes two bytes.
  return "P6\n# SANE data follows\n" + size + "\n65535\n";
}

// Ours is 1 = white; PBM's 1 is black. The bits past the width stay 0.
void InvertLineart(std::span<const uint8_t> row, int width, std::vector<uint8_t>& out) {
  out.resize(row.size());
  for (size_t i = 0; i < row.size(); ++i) out[i] = static_cast<uint8_t>(~row[i]);
  if (const int tail = width % 8; tail != 0 && !out.empty()) {
    // The inversion has set the padding bits, which are cleared here: at width 10 the tail is 2
    // and the mask's low byte is 0xC0, keeping the last two pixels.
    out.back() = static_cast<uint8_t>(out.back() & (0xFF << (8 - tail)));
  }
}

}  // namespace

void WritePnm(const Page& page, ByteSink& sink) {
  sink.Write(Header(page));
  // Kept outside the loop so that its memory serves every row.
  std::vector<uint8_t> converted;
  for (int y = 0; y < page.Height(); ++y) {
    const std::span<const uint8_t> row = page.Row(y);
    switch (page.Layout()) {
      case PixelLayout::Lineart1:
        InvertLineart(row, page.Width(), converted);
        sink.Write(converted.data(), converted.size());
        break;
      case PixelLayout::Gray16:
      case PixelLayout::Rgb16:
        BigEndianRow(page, y, converted);
        sink.Write(converted.data(), converted.size());
        break;
      case PixelLayout::Gray8:
      case PixelLayout::Rgb8:
        sink.Write(row.data(), row.size());
        break;
    }
  }
}

}  // namespace korvel::sdk
