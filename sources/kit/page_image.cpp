#include "sources/kit/page_image.h"

#include <cmath>
#include <cstring>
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

struct DibPlan {
  DibHeader header;
  uint32_t colours = 0;
  size_t stride = 0;
  size_t bitsOffset = 0;
  size_t total = 0;
};

int32_t PelsPerMeter(double dpi) { return static_cast<int32_t>(std::lround(dpi / 0.0254)); }

DibPlan Plan(const CollectedImage& image) {
  DibPlan plan;
  const int32_t bits = image.shape.BitsPerPixel();
  plan.header.width = image.shape.width;
  plan.header.height = image.rows;
  plan.header.bitCount = static_cast<uint16_t>(bits);
  plan.header.xPelsPerMeter = PelsPerMeter(image.dpiX);
  plan.header.yPelsPerMeter = PelsPerMeter(image.dpiY);
  plan.colours = bits == 1 ? 2 : bits == 8 ? 256 : 0;
  plan.header.clrUsed = plan.colours;
  plan.stride = (size_t(image.shape.width) * bits + 31) / 32 * 4;
  plan.header.sizeImage = static_cast<uint32_t>(plan.stride * size_t(image.rows));
  plan.bitsOffset = sizeof(DibHeader) + 4 * size_t{plan.colours};
  plan.total = plan.bitsOffset + plan.stride * size_t(image.rows);
  return plan;
}

void WriteDib(const CollectedImage& image, const DibPlan& plan, uint8_t* out) {
  std::memcpy(out, &plan.header, sizeof plan.header);
  uint8_t* table = out + sizeof plan.header;
  for (uint32_t i = 0; i < plan.colours; ++i) {
    const auto level = static_cast<uint8_t>(plan.colours == 2 ? i * 255 : i);
    const uint8_t entry[4] = {level, level, level, 0};
    std::memcpy(table + 4 * i, entry, 4);
  }
  const int32_t samples = image.shape.samples;
  const size_t sampleBytes = image.shape.depth == 16 ? 2 : 1;
  for (int32_t y = 0; y < image.rows; ++y) {
    const uint8_t* from = image.Row(y);
    uint8_t* to = out + plan.bitsOffset + plan.stride * size_t(image.rows - 1 - y);
    if (samples == 1) {
      std::memcpy(to, from, image.shape.packedBytes);
      continue;
    }
    const size_t pixelBytes = 3 * sampleBytes;
    for (int32_t x = 0; x < image.shape.width; ++x) {
      const uint8_t* px = from + size_t(x) * pixelBytes;
      uint8_t* dest = to + size_t(x) * pixelBytes;
      std::memcpy(dest, px + 2 * sampleBytes, sampleBytes);
      std::memcpy(dest + sampleBytes, px + sampleBytes, sampleBytes);
      std::memcpy(dest + 2 * sampleBytes, px, sampleBytes);
    }
  }
}

}  // namespace

bool DpiFits(double dpi) { return std::isfinite(dpi) && dpi >= 0 && dpi <= kMaxDpi; }

twain::TW_HANDLE BuildDib(const EntryPoints& memory, const CollectedImage& image) {
  const DibPlan plan = Plan(image);
  HandedBlock block(memory, plan.total);
  {
    const BlockLock lock(memory, block.Handle(), plan.total);
    WriteDib(image, plan, lock.Bytes().data());
  }
  return block.Release();
}

std::vector<uint8_t> DibBytes(const CollectedImage& image) {
  const DibPlan plan = Plan(image);
  std::vector<uint8_t> bytes(plan.total);
  WriteDib(image, plan, bytes.data());
  return bytes;
}

}  // namespace korvel::source
