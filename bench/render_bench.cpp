// The virtual scanner's rendering of a 600-dpi A4 page, strip by strip into a
// transfer buffer of the engine's default size as the source fills it,
// against one copy of the page into fresh pages in the same rounds.
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "sources/virtual/device/render.h"

namespace {

using namespace korvel::bench;
using namespace vscan;

constexpr uint32_t kBufferSize = 1024 * 1024;

// The frame is in inches, so at 600 dpi it spans about 4962 x 7014 pixels. Fields not set here
// keep the defaults of ScanSetup.
ScanSetup A4At600(uint16_t pixelType, uint16_t bitsPerPixel) {
  ScanSetup setup;
  setup.frame = {Fixed::FromInt(0), Fixed::FromInt(0), Fixed::FromDouble(8.27),
                 Fixed::FromDouble(11.69)};
  setup.xResolution = setup.yResolution = Fixed::FromInt(600);
  setup.pixelType = pixelType;
  setup.bitsPerPixel = bitsPerPixel;
  return setup;
}

// Rows are padded to a multiple of 4 bytes: 4962 RGB pixels take 14886 bytes, padded to 14888.
// RenderPage and the size of the reference copy both use this stride, so they cover the same
// number of bytes.
uint32_t RowBytes(const ScanSetup& setup) {
  return AlignedRowBytes(setup, ScanWidth(setup), Plane::chunky, 4);
}

// One job: the renderer prepared, then every strip.
void RenderPage(const ScanSetup& setup, std::vector<uint8_t>& buffer) {
  const RowRenderer renderer(setup);
  const uint32_t rowBytes = RowBytes(setup);
  const int32_t rows = RowsPerBuffer(kBufferSize, rowBytes);
  // With 14888-byte rows, 70 fit in the buffer, so 7014 rows take 101 strips and the min cuts the
  // last one to 14. The step must be positive or the loop would not advance.
  for (int32_t y = 0; y < renderer.Length(); y += rows) {
    const Strip strip{0, renderer.Width(), y, std::min(rows, renderer.Length() - y)};
    // Each strip overwrites the one before. A failed strip ends the benchmark, so a partly
    // rendered page cannot pass for a fast one.
    if (!RenderStrip(renderer, strip, {rowBytes, Plane::chunky}, buffer)) std::abort();
  }
}

void ExpectedPixelsOfPage(const ScanSetup& setup, std::vector<uint8_t>& buffer) {
  for (int32_t y = 0; y < ScanLength(setup); ++y)
    RenderRow(setup, y, 0, ScanWidth(setup), buffer.data());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = RoundsFromArguments(argc, argv, 7);
  std::vector<uint8_t> buffer(kBufferSize);
  const ScanSetup colour = A4At600(twain::TWPT_RGB, 24);
  // Widened before the multiplication, so the product is formed in size_t.
  const size_t pageBytes = size_t{RowBytes(colour)} * ScanLength(colour);
  const std::vector<uint8_t> page(pageBytes, 0x5A);
  std::vector<double> renders, copies;
  for (int round = 0; round < rounds; ++round) {
    // The renderer's construction is inside the timed job, so its set-up cost counts.
    renders.push_back(TimingOf([&] { RenderPage(colour, buffer); }).cpu);
    copies.push_back(ColdCopy(page.data(), page.size()).cpu);
  }
  const double t[] = {Median(renders), Median(copies)};
  std::printf("Virtual scanner, 600-dpi A4 RGB page, %d x %d, %s; CPU medians of %d rounds\n",
              ScanWidth(colour), ScanLength(colour), Mebibytes(pageBytes).c_str(), rounds);
  std::printf("  rendering            %s  %.2f GB/s (goal >= 1 GB/s)\n",
              MillisecondsSpread(renders).c_str(), pageBytes / t[0] / 1e9);
  std::printf("  a cold copy into freshly mapped memory %s  (reference)\n",
              MillisecondsSpread(copies).c_str());
  std::printf("  rendering / copy     %9.2f\n", t[0] / t[1]);
  // Timed once, not as a median over the rounds.
  const double expected = SecondsOf([&] { ExpectedPixelsOfPage(colour, buffer); });
  std::printf("  the expected-pixels function, pixel by pixel: %s, %.1f x the rendering\n",
              Milliseconds(expected).c_str(), expected / t[0]);

  std::printf("Other layouts of the same page (megapixels per second):\n");
  const struct {
    const char* name;
    uint16_t pixelType;
    uint16_t bits;
  } layouts[] = {{"BW 1 bit", twain::TWPT_BW, 1},
                 {"grey 8 bits", twain::TWPT_GRAY, 8},
                 {"grey 16 bits", twain::TWPT_GRAY, 16},
                 {"RGB 48 bits", twain::TWPT_RGB, 48},
                 {"palette 8 bits", twain::TWPT_PALETTE, 8}};
  for (const auto& layout : layouts) {
    const ScanSetup setup = A4At600(layout.pixelType, layout.bits);
    const double seconds = InterleavedMedians(rounds, {[&] { RenderPage(setup, buffer); }}).front();
    // Counted in pixels, not bytes, so that layouts from 1 to 48 bits compare directly: 34.8
    // million pixels in 0.05 s print as 696 Mpx/s.
    const double pixels = double(ScanWidth(setup)) * ScanLength(setup);
    std::printf("  %-15s %9s  %6.0f Mpx/s\n", layout.name, Milliseconds(seconds).c_str(),
                pixels / seconds / 1e6);
  }
  return 0;
}
