/*
 * Lays out a packed DIB and fills it from rendered scan rows. DescribeDib derives every size and
 * offset from the setup, and the writing functions rely on that layout. WriteDib produces the
 * whole image, while DibRowRenderer and RenderDibRow together produce single rows.
 */
#include "sources/virtual/device/dib.h"

#include <cstring>

namespace vscan {

namespace {

// Dots per inch (1/65536) to pixels per metre.
int32_t PerMetre(Fixed dpi) {
  // An inch is 254/10000 metre; adding half the divisor rounds to nearest, so 300 dpi gives 11811.
  return static_cast<int32_t>((int64_t{dpi.raw} * 10000 + 254 * 32768) / (254 * 65536));
}

}  // namespace

DibLayout DescribeDib(const ScanSetup& setup) {
  DibLayout layout;
  const int32_t width = ScanWidth(setup);
  const int32_t height = ScanLength(setup);
  // Rounds the bits up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, 8 words, 32
  // bytes.
  layout.rowStride = static_cast<uint32_t>((int64_t{width} * setup.bitsPerPixel + 31) / 32 * 4);
  layout.colourCount = setup.bitsPerPixel == 1 ? 2 : setup.bitsPerPixel == 8 ? 256 : 0;
  layout.header.biWidth = width;
  layout.header.biHeight = height;
  layout.header.biBitCount = setup.bitsPerPixel;
  layout.header.biSizeImage = layout.rowStride * static_cast<uint32_t>(height);
  layout.header.biXPelsPerMeter = PerMetre(setup.xResolution);
  layout.header.biYPelsPerMeter = PerMetre(setup.yResolution);
  layout.header.biClrUsed = layout.colourCount;
  layout.bitsOffset = sizeof(DibHeader) + sizeof(DibColour) * layout.colourCount;
  layout.totalSize = layout.bitsOffset + size_t{layout.rowStride} * static_cast<size_t>(height);
  return layout;
}

std::vector<DibColour> DibColourTable(const ScanSetup& setup) {
  std::vector<DibColour> table;
  if (setup.bitsPerPixel == 1) {
    table = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  } else if (setup.bitsPerPixel == 8) {
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<uint8_t>(i);
      const Rgb8 c = setup.pixelType == twain::TWPT_PALETTE ? PaletteEntry(v) : Rgb8{v, v, v};
      table.push_back({c.b, c.g, c.r, 0});
    }
  }
  return table;
}

RowRenderer DibRowRenderer(const ScanSetup& setup) { return RowRenderer(setup, ChannelOrder::bgr); }

void RenderDibRow(const RowRenderer& renderer, const DibLayout& layout, int32_t row, uint8_t* out) {
  const size_t rowBytes = MinBytesPerRow(renderer.Setup());
  renderer.Render(row, 0, layout.header.biWidth, out);
  // The renderer fills only the pixel bytes, so the padding would otherwise keep what the buffer
  // held before.
  std::memset(out + rowBytes, 0, layout.rowStride - rowBytes);
}

bool WriteDib(const ScanSetup& setup, std::span<uint8_t> out) {
  // An invalid setup also returns false, before any size is derived from it.
  if (CheckSetup(setup)) return false;
  const DibLayout layout = DescribeDib(setup);
  if (out.size() < layout.totalSize) return false;
  std::memcpy(out.data(), &layout.header, sizeof layout.header);
  const auto table = DibColourTable(setup);
  if (!table.empty()) {
    std::memcpy(out.data() + sizeof layout.header, table.data(), table.size() * sizeof(DibColour));
  }
  const RowRenderer renderer = DibRowRenderer(setup);
  const int32_t height = layout.header.biHeight;
  for (int32_t k = 0; k < height; ++k) {
    // k counts rows as stored, so k = 0 takes the last image row.
    RenderDibRow(renderer, layout, height - 1 - k,
                 out.data() + layout.bitsOffset + static_cast<size_t>(k) * layout.rowStride);
  }
  return true;
}

}  // namespace vscan
