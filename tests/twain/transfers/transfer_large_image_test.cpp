// Images large enough that their pages are taken on a helper thread while
// the source scans: the rows hold the chart's pixels in every mode, and a
// transfer that ends early, throws or is cut to fewer rows frees or shrinks
// the image while that thread may still run, and ends cleanly.
#include <gtest/gtest.h>

#include <string>

#include "acquire_fixture.h"

namespace korvel::test {
namespace {

enum class Mode { native, buffered, file };

// 2550 x 3000 RGB at 300 dpi: 21.9 MiB.
constexpr InchFrame kLargeFrame{0, 0.5, 8.5, 10.5};
constexpr int32_t kWidth = 2550;
constexpr int32_t kLength = 3000;

struct LargeCase {
  const char* name;
  Mode mode;
  const char* profile;
  bool done;       // the acquisition's result
  int32_t height;  // of the image in the target; 0 when it stays empty
  int32_t rows;    // of the chart in it
};

class LargeImageTest : public AcquireFixture, public ::testing::WithParamInterface<LargeCase> {};

TEST_P(LargeImageTest, HoldsTheChartsRowsOrIsLeftAsItWas) {
  const LargeCase& c = GetParam();
  UseProfile(std::string("resolutions = 100, 300\n") + c.profile);
  Request(300, twain::TWPT_RGB, 24, kLargeFrame);
  params.SetBufferedTransfer(c.mode == Mode::buffered);
  params.SetFileTransfer(c.mode == Mode::file);

  EXPECT_EQ(Acquire(), c.done) << testing::PrintToString(trace.Entries());
  EXPECT_FALSE(KVGlobalSettings().IsInsideTwain());
  if (c.height == 0) {
    EXPECT_TRUE(bitmap.IsEmpty());
    return;
  }
  EXPECT_EQ(bitmap.Width(), kWidth);
  EXPECT_EQ(bitmap.Height(), c.height);
  EXPECT_EQ(ColourDifference(Expected(300, twain::TWPT_RGB, 24, kLargeFrame), bitmap, c.rows), "");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LargeImageTest,
    ::testing::Values(
        LargeCase{"Buffered", Mode::buffered, "", true, kLength, kLength},
        LargeCase{"Native", Mode::native, "", true, kLength, kLength},
        LargeCase{"File", Mode::file, "", true, kLength, kLength},
        // The crop to the rows received shrinks the block in place.
        LargeCase{"BufferedCutShort", Mode::buffered, "delivered_rows = 400\n", true, 400, 400},
        // The rows received stay in the image of the described size.
        LargeCase{"BufferedCancelledEarly", Mode::buffered, "cancel_at_row = 300\n", false, kLength,
                  300},
        LargeCase{"NativeJammed", Mode::native, "paper_jam_page = 1\n", false, 0, 0},
        LargeCase{"BufferedThrows", Mode::buffered, "throw_on = DAT_IMAGEMEMXFER\n", false, 0, 0}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace korvel::test
