#include "sources/kit/page_image.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace korvel::source {
namespace {

#pragma pack(push, 2)
struct DibHeader {
  uint32_t size = 40;
  int32_t width = 0;
  int32_t height = 0;  // positive: bottom-up
  uint16_t planes = 1;
  uint16_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t sizeImage = 0;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t clrUsed = 0;
  uint32_t clrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(DibHeader) == 40);

uint32_t TableColours(const PageShape& shape) {
  const int32_t bits = shape.BitsPerPixel();
  return bits == 1 ? 2 : bits == 8 ? 256 : 0;
}

// Exchanges the first and third sample of each pixel; the sample's size is
// known to the compiler, so each move is one load and store.
template <size_t kSampleBytes>
void SwapOuterSamples(int32_t width, const uint8_t* from, uint8_t* to) {
  constexpr size_t kPixelBytes = 3 * kSampleBytes;
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t* px = from + size_t(x) * kPixelBytes;
    uint8_t* dest = to + size_t(x) * kPixelBytes;
    std::memcpy(dest, px + 2 * kSampleBytes, kSampleBytes);
    std::memcpy(dest + kSampleBytes, px + kSampleBytes, kSampleBytes);
    std::memcpy(dest + 2 * kSampleBytes, px, kSampleBytes);
  }
}

// Exchanges the first and third sample of each colour pixel.
void CopyAsBgr(const PageShape& shape, const uint8_t* from, uint8_t* to) {
  if (shape.samples != 3) {
    std::memcpy(to, from, shape.packedBytes);
  } else if (shape.depth == 16) {
    SwapOuterSamples<2>(shape.width, from, to);
  } else {
    SwapOuterSamples<1>(shape.width, from, to);
  }
}

void CopyInOrder(const PageShape& shape, ChannelOrder order, const uint8_t* from, uint8_t* to) {
  if (order == ChannelOrder::bgr) {
    CopyAsBgr(shape, from, to);
  } else {
    std::memcpy(to, from, shape.packedBytes);
  }
}

}  // namespace

int32_t PelsPerMetre(double dpi) { return static_cast<int32_t>(std::lround(dpi * 10000 / 254)); }

bool DpiFits(double dpi) { return std::isfinite(dpi) && dpi >= 0 && dpi <= kMaxDpi; }

PageRows RowsOf(const CollectedImage& image) {
  PageRows page;
  page.shape = image.shape;
  page.rows = image.rows;
  page.dpiX = image.dpiX;
  page.dpiY = image.dpiY;
  page.row = [&image](int32_t y, ChannelOrder order, uint8_t* out) {
    CopyInOrder(image.shape, order, image.Row(y), out);
  };
  return page;
}

PageRows ArrivingRows(const PageShape& shape, int32_t rows, double dpiX, double dpiY,
                      std::function<const uint8_t*()> next) {
  struct Arrival {
    std::function<const uint8_t*()> next;
    int32_t nextRow = 0;
    bool stopped = false;
  };
  auto arrival = std::make_shared<Arrival>(Arrival{std::move(next)});
  PageRows page;
  page.shape = shape;
  page.rows = rows;
  page.dpiX = dpiX;
  page.dpiY = dpiY;
  page.row = [arrival, shape](int32_t y, ChannelOrder order, uint8_t* out) {
    if (y != arrival->nextRow++) throw std::logic_error("rows asked for out of their order");
    const uint8_t* row = arrival->stopped ? nullptr : arrival->next();
    if (row == nullptr) {
      arrival->stopped = true;
      std::memset(out, 0, shape.packedBytes);
      return;
    }
    CopyInOrder(shape, order, row, out);
  };
  page.stopped = [arrival] { return arrival->stopped; };
  return page;
}

DibWriter::DibWriter(const PageRows& page)
    : fPage(page),
      fStride((size_t(page.shape.width) * page.shape.BitsPerPixel() + 31) / 32 * 4),
      fBitsOffset(sizeof(DibHeader) + 4 * size_t{TableColours(page.shape)}) {}

void DibWriter::Head(uint8_t* out) const {
  DibHeader header;
  header.width = fPage.shape.width;
  header.height = fPage.rows;
  header.bitCount = static_cast<uint16_t>(fPage.shape.BitsPerPixel());
  header.sizeImage = static_cast<uint32_t>(fStride * size_t(fPage.rows));
  header.xPelsPerMeter = PelsPerMetre(fPage.dpiX);
  header.yPelsPerMeter = PelsPerMetre(fPage.dpiY);
  const uint32_t colours = TableColours(fPage.shape);
  header.clrUsed = colours;
  std::memcpy(out, &header, sizeof header);
  uint8_t* table = out + sizeof header;
  const bool palette =
      fPage.shape.pixelType == twain::TWPT_PALETTE && fPage.palette.size() >= colours;
  for (uint32_t i = 0; i < colours; ++i) {
    const auto level = static_cast<uint8_t>(colours == 2 ? i * 255 : i);
    const PaletteColour c = palette ? fPage.palette[i] : PaletteColour{level, level, level};
    const uint8_t entry[4] = {c.blue, c.green, c.red, 0};
    std::memcpy(table + 4 * i, entry, 4);
  }
}

void DibWriter::PageRow(int32_t y, uint8_t* out) const {
  const uint32_t bytes = fPage.shape.packedBytes;
  fPage.row(y, ChannelOrder::bgr, out);
  std::memset(out + bytes, 0, fStride - bytes);
}

twain::TW_HANDLE BuildDib(const EntryPoints& memory, const PageRows& page) {
  const DibWriter dib(page);
  HandedBlock block(memory, dib.TotalBytes());
  {
    const BlockLock lock(memory, block.Handle(), dib.TotalBytes());
    uint8_t* out = lock.Bytes().data();
    dib.Head(out);
    for (int32_t k = 0; k < page.rows; ++k)
      dib.Row(k, out + dib.BitsOffset() + dib.Stride() * size_t(k));
  }
  return block.Release();
}

}  // namespace korvel::source
