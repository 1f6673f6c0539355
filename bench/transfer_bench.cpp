// A buffered 300-dpi A4 colour scan through the built manager and the
// virtual scanner, from KVTW_Acquire to the image in memory.
#include <benchmark/benchmark.h>

#include "image/bitmap.h"
#include "image/io_params.h"
#include "twain/acquire.h"
#include "twain/twain_params.h"
#include "twain_test_environment.h"

namespace {

void BufferedA4Colour(benchmark::State& state) {
  korvel::test::TwainTestEnvironment env;
  env.AddProfile("a4.profile", "product_name = Bench A4\nglass_size = 8.27, 11.69\n");
  TKVTwainParams params(nullptr);
  params.XResolution().SetCurrentValue(300);
  params.YResolution().SetCurrentValue(300);
  params.PixelType().SetCurrentValue(2);
  params.BitDepth().SetCurrentValue(24);
  params.SetVisibleDialog(false);
  TKVBitmap bitmap;
  TIOParams io;
  for (auto _ : state) {
    const bool acquired = KVTW_Acquire(&bitmap, false, params, {}, &io, nullptr,
                                       &params.TwainShared, nullptr, false, nullptr);
    if (!acquired) state.SkipWithError("acquisition failed");
    benchmark::DoNotOptimize(bitmap.Scanline(0));
  }
  state.counters["width"] = bitmap.Width();
  state.counters["height"] = bitmap.Height();
  state.SetBytesProcessed(state.iterations() * int64_t{bitmap.RowLen()} * bitmap.Height());
  params.FreeResources();
}
BENCHMARK(BufferedA4Colour)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
