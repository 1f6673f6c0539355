// A 600-dpi colour scan of the SANE test backend's colour pattern over its
// whole area, through the whole road (engine, manager, SANE source, libsane)
// and through scanimage with the same options writing to /dev/null, in one
// run. Goals: the road's throughput at least 0.9 of scanimage's, and its
// peak memory within one image plus 32 MiB.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/io_params.h"
#include "twain/acquisition/acquire.h"
#include "twain/parameters/twain_params.h"
#include "twain_test_environment.h"

extern char** environ;

namespace {

constexpr const char* kTestConf =
    "number_of_devices 1\n"
    "mode Color\n"
    "depth 8\n"
    "resolution 600\n"
    "test-picture \"Color pattern\"\n"
    "tl_x 0.0\n"
    "tl_y 0.0\n"
    "br_x 200.0\n"
    "br_y 200.0\n";

using Clock = std::chrono::steady_clock;

// Seconds scanimage takes for the same page, or a negative number when it fails.
double ScanimageSeconds() {
  std::vector<std::string> args{
      "scanimage", "-d",           "test:0", "--format=pnm", "--mode", "Color",    "--depth",
      "8",         "--resolution", "600",    "-l",           "0",      "-t",       "0",
      "-x",        "200",          "-y",     "200",          "-o",     "/dev/null"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t child = 0;
  if (posix_spawnp(&child, "scanimage", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The resident set now, in bytes.
int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096;
}

int64_t PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return int64_t{usage.ru_maxrss} * 1024;
}

void SaneColourPage600(benchmark::State& state) {
  korvel::test::TwainTestEnvironment env;
  env.UseSaneTestBackend(kTestConf);
  TKVTwainParams params(nullptr);
  if (!params.SelectSourceByName("Noname frontend-tester")) {
    state.SkipWithError("the test backend's device is not listed");
    return;
  }
  params.XResolution().SetCurrentValue(600);
  params.YResolution().SetCurrentValue(600);
  params.PixelType().SetCurrentValue(2);
  params.SetVisibleDialog(false);
  TKVBitmap bitmap;
  TIOParams io;
  const int64_t before = ResidentBytes();
  double road = 0;
  double reference = 0;
  for (auto _ : state) {
    bitmap = TKVBitmap();
    const auto start = Clock::now();
    const bool acquired = KVTW_Acquire(&bitmap, false, params, {}, &io, nullptr,
                                       &params.TwainShared, nullptr, false, nullptr);
    road += std::chrono::duration<double>(Clock::now() - start).count();
    if (!acquired) state.SkipWithError("acquisition failed");
    benchmark::DoNotOptimize(bitmap.Scanline(0));
    state.PauseTiming();
    const double seconds = ScanimageSeconds();
    if (seconds < 0) state.SkipWithError("scanimage failed");
    reference += seconds;
    state.ResumeTiming();
  }
  const int64_t image = int64_t{bitmap.RowLen()} * bitmap.Height();
  const double ratio = road > 0 ? reference / road : 0;
  const double overImage = double(PeakResidentBytes() - before - image) / (1 << 20);
  state.counters["width"] = bitmap.Width();
  state.counters["height"] = bitmap.Height();
  state.counters["throughput_vs_scanimage"] = ratio;
  state.counters["peak_MiB_above_image"] = overImage;
  state.SetBytesProcessed(state.iterations() * image);
  params.FreeResources();
  std::fprintf(
      stderr,
      "road %.3f s, scanimage %.3f s: %.2f of its throughput; peak %.1f MiB above the image\n",
      road / state.iterations(), reference / state.iterations(), ratio, overImage);
  if (ratio < 0.9) state.SkipWithError("slower than 0.9 of scanimage");
  if (overImage > 32) state.SkipWithError("peak memory above one image plus 32 MiB");
}
BENCHMARK(SaneColourPage600)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
