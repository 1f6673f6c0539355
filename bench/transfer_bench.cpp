// The transfer modes of a 600-dpi A4 colour page through the built manager
// and the virtual scanner (buffered, native, file, and buffered with strips
// received in place), the file transfer in each file format, buffered
// transfers from 150 to 1200 dpi, and what fresh pages cost the kernel alone.
// Every figure is set against references measured in the same rounds: one
// copy of the image into fresh pages, the image's fresh pages alone, and the
// source's own work (the rendering of the strips, the DIB, the file), which
// the road includes but the engine does not do.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "image/bitmap.h"
#include "image/io_params.h"
#include "sources/kit/page_image.h"
#include "sources/virtual/device/render.h"
#include "sources/virtual/page_rows.h"
#include "twain/acquisition/acquire.h"
#include "twain/connection/global_settings.h"
#include "twain/parameters/twain_params.h"
#include "twain_test_environment.h"
#include "win/memory.h"

namespace {

using namespace korvel::bench;

// inPlace: buffered with the buffer offered as a pointer, so that the strips
// can be received straight into the image's rows.
enum class Mode { buffered, native, file, inPlace };
constexpr const char* kModeNames[] = {"buffered", "native", "file", "in place"};
constexpr size_t kModes = 4;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kAllowance = 32 * kMiB;

vscan::ScanSetup A4(int32_t dpi) {
  vscan::ScanSetup setup;
  setup.frame = {vscan::Fixed::FromInt(0), vscan::Fixed::FromInt(0), vscan::Fixed::FromDouble(8.27),
                 vscan::Fixed::FromDouble(11.69)};
  setup.xResolution = setup.yResolution = vscan::Fixed::FromInt(dpi);
  setup.pixelType = twain::TWPT_RGB;
  setup.bitsPerPixel = 24;
  return setup;
}

// The engine with the virtual scanner's A4 flatbed selected; more lines of
// its profile may follow.
class Road {
 public:
  // The extra lines go after the fixed ones, so each must be a complete profile line with its own
  // line end.
  explicit Road(const std::string& moreProfile = "") {
    fEnv.AddProfile("a4.profile",
                    "product_name = Bench A4\nglass_size = 8.27, 11.69\n"
                    "resolutions = 150, 300, 600, 1200\nresolution = 150\n" +
                        moreProfile);
    fParams.PixelType().SetCurrentValue(twain::TWPT_RGB);
    fParams.BitDepth().SetCurrentValue(24);
    fParams.SetVisibleDialog(false);
  }
  // Runs before the members are destroyed, so the parameters release their resources while the
  // test environment still exists.
  ~Road() { fParams.FreeResources(); }

  void Set(Mode mode, int32_t dpi) {
    fParams.XResolution().SetCurrentValue(dpi);
    fParams.YResolution().SetCurrentValue(dpi);
    fParams.SetBufferedTransfer(mode == Mode::buffered || mode == Mode::inPlace);
    fParams.SetUseMemoryHandle(mode != Mode::inPlace);
    fParams.SetFileTransfer(mode == Mode::file);
  }

  // One acquisition into an empty image, which it leaves behind.
  TKVBitmap& Acquire() {
    // Callers that measure memory free the image themselves before taking their baseline; this
    // call alone would come too late for that. The reference returned below shows the image only
    // until the next Acquire or FreeImage.
    fBitmap.FreeImage();
    if (!KVTW_Acquire(&fBitmap, false, fParams, {}, &fIo, nullptr, &fParams.TwainShared, nullptr,
                      false, nullptr)) {
      std::fprintf(stderr, "the acquisition failed\n");
      std::exit(1);
    }
    return fBitmap;
  }
  void FreeImage() { fBitmap.FreeImage(); }

 private:
  korvel::test::TwainTestEnvironment fEnv;
  TKVTwainParams fParams{nullptr};
  TKVBitmap fBitmap;
  TIOParams fIo;
};

// The source's work in each mode, done as the source does it.
void RenderStrips(const vscan::ScanSetup& setup, std::vector<uint8_t>& buffer) {
  const vscan::RowRenderer renderer(setup);
  const uint32_t rowBytes =
      vscan::AlignedRowBytes(setup, renderer.Width(), vscan::Plane::chunky, 4);
  // The size of the caller's buffer decides the strip height, so passing a buffer of the engine's
  // transfer size gives strips as large as that size allows.
  const int32_t rows = vscan::RowsPerBuffer(static_cast<uint32_t>(buffer.size()), rowBytes);
  for (int32_t y = 0; y < renderer.Length(); y += rows) {
    const vscan::Strip strip{0, renderer.Width(), y, std::min(rows, renderer.Length() - y)};
    vscan::RenderStrip(renderer, strip, {rowBytes, vscan::Plane::chunky}, buffer);
  }
}

size_t DibBytes(const vscan::ScanSetup& setup) {
  const korvel::source::PageRows page = vscan::PageRowsOf(setup);
  return korvel::source::DibWriter(page).TotalBytes();
}

void WriteDibBlock(const vscan::ScanSetup& setup) {
  GlobalFree(static_cast<HGLOBAL>(*vscan::ScanDib(korvel::source::EntryPoints{}, setup)));
}

void WriteBmpFile(const vscan::ScanSetup& setup, const std::string& path) {
  vscan::WriteScanFile(setup, twain::TWFF_BMP, path);
  unlink(path.c_str());
}

// Per round: the road (its image released, as its user releases it), the
// source's own work, and the engine's share against the reference copy.
struct ModeRounds {
  std::vector<double> roadWall, roadCpu, engineWall, engineCpu, wallRatio, cpuRatio, peak;
};

void PrintModes(int rounds) {
  Road road;
  const vscan::ScanSetup setup = A4(600);
  const size_t imageBytes = size_t{(uint32_t(vscan::ScanWidth(setup)) * 3 + 3) / 4 * 4} *
                            static_cast<size_t>(vscan::ScanLength(setup));
  const std::vector<uint8_t> image(imageBytes, 0x5A);
  std::vector<uint8_t> transferBuffer(KVGlobalSettings().TwainTransferBufferSize());
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("korvel-transfer-bench-" + std::to_string(getpid()) + ".bmp"))
                               .string();
  std::vector<double> copyWall, copyCpu, pagesTaken, pagesGiven, pagesRatio;
  ModeRounds modes[kModes];
  for (int round = 0; round < rounds; ++round) {
    const Timing copy = ColdCopy(image.data(), image.size());
    copyWall.push_back(copy.wall);
    copyCpu.push_back(copy.cpu);
    const PageCost pages = FreshPages(image.size());
    pagesTaken.push_back(pages.take.cpu);
    pagesGiven.push_back(pages.release.cpu);
    pagesRatio.push_back((pages.take.cpu + pages.release.cpu) / copy.cpu);
    for (const Mode mode : {Mode::buffered, Mode::native, Mode::file, Mode::inPlace}) {
      ModeRounds& m = modes[static_cast<size_t>(mode)];
      road.Set(mode, 600);
      road.FreeImage();
      double peak = 0;
      const Timing whole = TimingOf([&] {
        const PeakMemoryGrowth growth;
        road.Acquire();
        peak = static_cast<double>(growth.Bytes());
        road.FreeImage();
      });
      const Timing source = TimingOf([&] {
        if (mode == Mode::buffered || mode == Mode::inPlace) RenderStrips(setup, transferBuffer);
        if (mode == Mode::native) WriteDibBlock(setup);
        if (mode == Mode::file) WriteBmpFile(setup, file);
      });
      m.roadWall.push_back(whole.wall);
      m.roadCpu.push_back(whole.cpu);
      m.engineWall.push_back(whole.wall - source.wall);
      m.engineCpu.push_back(whole.cpu - source.cpu);
      m.wallRatio.push_back((whole.wall - source.wall) / copy.wall);
      m.cpuRatio.push_back((whole.cpu - source.cpu) / copy.cpu);
      m.peak.push_back(peak);
    }
  }
  std::printf("600-dpi A4 RGB, %d x %d, %s; medians of %d interleaved rounds (least to greatest)\n",
              vscan::ScanWidth(setup), vscan::ScanLength(setup), Mebibytes(imageBytes).c_str(),
              rounds);
  std::printf(
      "  cold copy of the image into freshly mapped memory (the reference): wall %s, "
      "CPU %s\n",
      MillisecondsSpread(copyWall).c_str(), MillisecondsSpread(copyCpu).c_str());
  std::printf(
      "  the image's fresh pages alone, the least a road into a new image pays: taken in one step "
      "CPU %s, given back %s; together %s x the copy's\n",
      MillisecondsSpread(pagesTaken).c_str(), MillisecondsSpread(pagesGiven).c_str(),
      RatioSpread(pagesRatio).c_str());
  const double dib = static_cast<double>(DibBytes(setup));
  const double buffers = 2.0 * KVGlobalSettings().TwainTransferBufferSize();
  const double allowed[] = {imageBytes + buffers + kAllowance, imageBytes + dib + kAllowance,
                            imageBytes + kAllowance, imageBytes + buffers + kAllowance};
  const char* allowedText[] = {"image + 2 transfer buffers + 32 MiB",
                               "image + source's DIB + 32 MiB", "image + 32 MiB",
                               "image + 2 transfer buffers + 32 MiB"};
  for (size_t i = 0; i < kModes; ++i) {
    const ModeRounds& m = modes[i];
    std::printf("  %-8s road with its image released: wall %s, CPU of all threads %s\n",
                kModeNames[i], MillisecondsSpread(m.roadWall).c_str(),
                MillisecondsSpread(m.roadCpu).c_str());
    std::printf(
        "           engine + manager (road less the source's work): wall %s = %s x the "
        "copy, CPU %s = %s x the copy's%s\n",
        MillisecondsSpread(m.engineWall).c_str(), RatioSpread(m.wallRatio).c_str(),
        MillisecondsSpread(m.engineCpu).c_str(), RatioSpread(m.cpuRatio).c_str(),
        i == 0 || i == 3 ? " (goal <= 0.6)" : "");
    const double peak = Median(m.peak);
    std::printf("           peak memory growth %s = %.2f x the image, %s the allowed %s (%s)\n",
                Mebibytes(peak).c_str(), peak / imageBytes, peak <= allowed[i] ? "within" : "ABOVE",
                Mebibytes(allowed[i]).c_str(), allowedText[i]);
  }
}

// The file transfer in the formats the image pack decodes itself; the
// source's own writing differs too much between them to be set apart.
void PrintFileFormats(int rounds) {
  const vscan::ScanSetup setup = A4(600);
  const double imageBytes =
      double((uint32_t(vscan::ScanWidth(setup)) * 3 + 3) / 4 * 4) * vscan::ScanLength(setup);
  std::printf("File transfers of the 600-dpi A4 RGB page by format; medians of %d rounds\n",
              rounds);
  std::printf("  %-6s %10s %22s\n", "format", "road", "peak memory growth");
  for (const char* format : {"bmp", "tiff", "png", "jpeg"}) {
    // The format is part of the profile given to the constructor, so each format needs a Road of
    // its own.
    Road road(std::string("file_format = ") + format + "\n");
    road.Set(Mode::file, 600);
    std::vector<double> times, peaks;
    for (int round = 0; round < rounds; ++round) {
      road.FreeImage();
      // Taken after the image is freed and before the acquisition, as in PrintModes, so the growth
      // includes the whole new image.
      const PeakMemoryGrowth growth;
      times.push_back(SecondsOf([&] { road.Acquire(); }));
      peaks.push_back(static_cast<double>(growth.Bytes()));
    }
    road.FreeImage();
    const double peak = Median(peaks);
    std::printf("  %-6s %10s %10s = %.2f x the image, %s image + 32 MiB\n", format,
                Milliseconds(Median(times)).c_str(), Mebibytes(peak).c_str(), peak / imageBytes,
                peak <= imageBytes + kAllowance ? "within" : "ABOVE");
  }
}

// Fresh pages of the image's size in 4 KiB and in 2 MiB pages; the huge
// pages taken right after others were given back, and after the memory has
// stood free for a while (a virtual machine's host may take it back then).
void PrintPages(int rounds) {
  const vscan::ScanSetup setup = A4(600);
  const size_t imageBytes = size_t{(uint32_t(vscan::ScanWidth(setup)) * 3 + 3) / 4 * 4} *
                            static_cast<size_t>(vscan::ScanLength(setup));
  std::vector<double> small, smallGiven, huge, hugeGiven, hugeIdle;
  for (int round = 0; round < rounds; ++round) {
    const PageCost pages = FreshPages(imageBytes);
    small.push_back(pages.take.cpu);
    smallGiven.push_back(pages.release.cpu);
    FreshPages(imageBytes, true);
    const PageCost again = FreshPages(imageBytes, true);
    huge.push_back(again.take.cpu);
    hugeGiven.push_back(again.release.cpu);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    hugeIdle.push_back(FreshPages(imageBytes, true).take.cpu);
  }
  std::printf("Fresh pages for %s, the kernel's work alone (CPU); medians of %d rounds\n",
              Mebibytes(double(imageBytes)).c_str(), rounds);
  std::printf("  4 KiB pages: taken %s, given back %s\n", MillisecondsSpread(small).c_str(),
              MillisecondsSpread(smallGiven).c_str());
  std::printf("  2 MiB pages right after others were given back: taken %s, given back %s\n",
              MillisecondsSpread(huge).c_str(), MillisecondsSpread(hugeGiven).c_str());
  std::printf("  2 MiB pages after the memory stood free for 3 s: taken %s\n",
              MillisecondsSpread(hugeIdle).c_str());
}

// From 150 to 1200 dpi the page grows 8 times in each direction, so 64 times in bytes. A cost per
// byte that stays level means the time grows in proportion to the image.
void PrintGrowth(int rounds) {
  Road road;
  std::printf("Buffered transfers of A4 RGB by resolution; medians of %d rounds\n", rounds);
  std::printf("  %5s %11s %10s %14s %12s %16s\n", "dpi", "image", "road", "ns per byte",
              "vs 150 dpi", "peak / image");
  double base = 0;
  for (const int32_t dpi : {150, 300, 600, 1200}) {
    road.Set(Mode::buffered, dpi);
    std::vector<double> times, peaks;
    double bytes = 0;
    for (int round = 0; round < rounds; ++round) {
      road.FreeImage();
      const PeakMemoryGrowth growth;
      times.push_back(SecondsOf([&] {
        const TKVBitmap& image = road.Acquire();
        // Taken from the acquired image itself. Every round at one resolution sets it again, and
        // the figures below use the last value.
        bytes = double(image.RowLen()) * image.Height();
      }));
      peaks.push_back(static_cast<double>(growth.Bytes()));
    }
    road.FreeImage();
    const double perByte = Median(times) / bytes;
    // Zero marks the base as not yet set. The first resolution sets it, so 150 must stay first in
    // the list to match the column title. If 150 dpi costs 1.20 ns per byte and 1200 dpi 1.50, the
    // last row shows 1.25.
    if (base == 0) base = perByte;
    std::printf("  %5d %11s %10s %14.2f %12.2f %16.2f\n", dpi, Mebibytes(bytes).c_str(),
                Milliseconds(Median(times)).c_str(), perByte * 1e9, perByte / base,
                Median(peaks) / bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = RoundsFromArguments(argc, argv, 5);
  const std::string only = argc > 1 && argv[argc - 1][0] != '-' ? argv[argc - 1] : "";
  if (only.empty() || only == "modes") PrintModes(rounds);
  if (only.empty() || only == "formats") PrintFileFormats(std::max(1, rounds / 2));
  if (only.empty() || only == "growth") PrintGrowth(std::max(1, rounds / 2));
  if (only.empty() || only == "pages") PrintPages(std::max(1, rounds / 2));
  return 0;
}
