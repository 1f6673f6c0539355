// The engine's whole road (KVTW_Acquire) through the manager to a foreign
// TWAIN 2 source that signals only through DAT_NULL, from the caller's
// thread or from a thread of its own: the notice reaches the engine's event
// loop as the next DAT_EVENT, and the image arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "image/bitmap.h"
#include "image/io_params.h"
#include "twain/acquisition/acquire.h"
#include "twain/parameters/twain_params.h"
#include "twain_test_environment.h"
#include "win/memory.h"

namespace korvel::test {
namespace {

// The library to add and the product name to select belong together: selection by name has to find
// the source that this library provides.
struct ForeignCase {
  const char* name;
  const char* library;
  const char* productName;
};

class EngineForeignSourceTest : public ::testing::TestWithParam<ForeignCase> {
 protected:
  void TearDown() override {
    // Released before counting, because params lives on until after TearDown and handles it still
    // held would look like leaks.
    params.FreeResources();
    EXPECT_EQ(KorvelGlobalHandleCount(), fHandles) << "global memory handles left";
  }
  bool LogMentions(const std::string& text) const {
    const std::vector<std::string> lines = env.ManagerLogLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }

  // Declared first on purpose: members are initialised in order, so the count is taken before the
  // environment, the parameters and the bitmap can allocate anything.
  size_t fHandles = KorvelGlobalHandleCount();
  TwainTestEnvironment env;
  TKVTwainParams params{nullptr};
  TKVBitmap bitmap;
  TIOParams io;
};

TEST_P(EngineForeignSourceTest, AcquiresTheFramedImage) {
  env.AddSourceLibrary(GetParam().library);
  ASSERT_TRUE(params.SelectSourceByName(GetParam().productName));
  params.XResolution().SetCurrentValue(100);
  params.YResolution().SetCurrentValue(100);
  params.SetAcquireFrameEnabled(true);
  // The frame is 2.5 - 0.5 = 2 wide and 1.25 - 0.25 = 1 high. At a resolution of 100 this gives
  // the 200 by 100 pixels checked below.
  params.SetAcquireFrameLeft(0.5);
  params.SetAcquireFrameTop(0.25);
  params.SetAcquireFrameRight(2.5);
  params.SetAcquireFrameBottom(1.25);
  params.SetVisibleDialog(false);

  ASSERT_TRUE(KVTW_Acquire(&bitmap, false, params, {}, &io, nullptr, &params.TwainShared, nullptr,
                           false, nullptr));
  // The size is asserted before the loops, which would otherwise compare pixels of a wrong or
  // empty image.
  ASSERT_EQ(bitmap.Width(), 200);
  ASSERT_EQ(bitmap.Height(), 100);
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      // The cast wraps at 256: x = 199, y = 99 gives 397 and so 141. The factor 2 tells the axes
      // apart: x = 10, y = 3 gives 16, but swapped it gives 23.
      const auto grey = static_cast<uint8_t>(x + 2 * y);
      const TKVRGB got = bitmap.Pixel(x, y);
      ASSERT_TRUE(got == (TKVRGB{grey, grey, grey})) << "pixel " << x << ", " << y;
    }
  }
  // A correct image alone would not show that the source met something it did not expect, so the
  // manager's log is searched too.
  EXPECT_FALSE(LogMentions("foreign source: unexpected"));
}

// The same acquisition runs for a notice from the caller's thread and for one from the source's
// own thread, with identical pixels expected.
INSTANTIATE_TEST_SUITE_P(Sources, EngineForeignSourceTest,
                         ::testing::Values(ForeignCase{"CallerThread", FOREIGN_SOURCE,
                                                       "Foreign Scanner"},
                                           ForeignCase{"OwnThread", FOREIGN_THREADED_SOURCE,
                                                       "Foreign Threaded Scanner"}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace korvel::test
