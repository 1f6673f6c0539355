// Multi-image acquisitions from the feeder: one callback per page with its
// own image, a jam that ends the run, the caller's abort flags, and the
// parameters record the callback hands back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "acquire_fixture.h"
#include "twain/transfers/rgb_order.h"

namespace korvel::test {
namespace {

// What is kept of one callback. The image is compared inside the callback and just the result
// stored, so no test needs the bitmap afterwards; an empty difference means the bytes match.
struct Delivered {
  std::string difference;
  int32_t width;
  int32_t height;
  int32_t dpiX;
};

class MultiFeederTest : public AcquireFixture {
 protected:
  // Copies frame, dpi and bits into the request, so a test that changes them must do so before
  // this call. AcquireAll computes its expectation from the same members, and a later change would
  // set the two apart.
  void Feeder(const std::string& extra, int pages = 3) {
    UseProfile("feeder = yes\nfeeder_pages = " + std::to_string(pages) +
               "\nfeeder_enabled = yes\n" + extra);
    Request(dpi, twain::TWPT_RGB, bits, frame);
    params.SetFeederEnabled(true);
  }

  // Sheet s of the feeder is chart page 2 s + 1 (its front side).
  bool AcquireAll(bool* aborting = nullptr, PProgressRec progress = nullptr) {
    const TKVMultiCallBack onImage = [this](TKVBitmap* image, TIOParams*& record, int32_t dpiX,
                                            int32_t) {
      // The count is taken before this page is stored: with 0, 1 and 2 pages delivered it gives
      // chart pages 1, 3 and 5.
      const int32_t page = 2 * static_cast<int32_t>(delivered.size()) + 1;
      // The expectation is reduced to 24 bits like the delivered image, so a 48-bit request can be
      // compared by the same code.
      const vscan::ExpectedImage expected = vscan::ConvertForDestination(
          Expected(dpi, twain::TWPT_RGB, bits, frame, page), vscan::DestFormat::kv24RGB);
      // Red, green, blue turned back is the image pack's order.
      if (params.RgbOrder()) korvel::engine::TurnToRgbOrder(*image);
      delivered.push_back(
          Delivered{ByteDifference(expected, *image), image->Width(), image->Height(), dpiX});
      // Runs after the page is stored. The record goes on by reference, so a test's hook can put
      // its own in place.
      if (onEach) onEach(record);
    };
    // No bitmap is passed, unlike in Acquire(): the images arrive through onImage alone. aborting
    // may be null when a test has no use for it.
    return KVTW_Acquire(nullptr, true, params, onImage, nullptr, progress, &params.TwainShared,
                        nullptr, false, aborting);
  }

  InchFrame frame{1, 1, 2.5, 2};
  double dpi = 100;
  uint16_t bits = 24;
  // Also serves as the page counter of the callback, so a second AcquireAll in one test would go
  // on counting from the first.
  std::vector<Delivered> delivered;
  std::function<void(TIOParams*&)> onEach;
};

TEST_F(MultiFeederTest, EveryPageReachesTheCallbackWithItsOwnImage) {
  Feeder("");
  ASSERT_TRUE(AcquireAll()) << testing::PrintToString(trace.Entries());
  ASSERT_EQ(delivered.size(), 3u);
  for (const Delivered& page : delivered) {
    EXPECT_EQ(page.difference, "");
    // The frame is 1.5 inches by 1, which at 100 dpi gives 150 x 100 pixels.
    EXPECT_EQ(page.width, 150);
    EXPECT_EQ(page.height, 100);
    EXPECT_EQ(page.dpiX, 100);
  }
  // After each page the source reports how many are still waiting; for three sheets that is 2, 1
  // and 0, and the 0 ends the run.
  std::vector<std::string> counts;
  for (const std::string& line : Requests("DG_CONTROL\tDAT_PENDINGXFERS\tMSG_ENDXFER")) {
    counts.push_back(line.substr(line.find("out.count=")));
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"out.count=2", "out.count=1", "out.count=0"}));
  EXPECT_EQ(trace.Count("KVTW_XferReadyMulti : Getting another image"), 3);
}

TEST_F(MultiFeederTest, PageWhoseRowsGoOnFromThePreviousOneStartsAtRowZero) {
  // A4 at 300 dpi: the second page's strips are numbered from row 3508.
  frame = InchFrame{1, 0, 1.5, 11.6929};
  // 11.6929 inches at 300 dpi are 3507.87 rows, rounded to 3508; half an inch of width gives 150
  // pixels.
  dpi = 300;
  Feeder("feeder_size = 8.2677, 11.6929\ncontinuous_rows = yes\n", 2);
  ASSERT_TRUE(AcquireAll()) << testing::PrintToString(trace.Entries());
  ASSERT_EQ(delivered.size(), 2u);
  for (const Delivered& page : delivered) {
    EXPECT_EQ(page.difference, "");
    EXPECT_EQ(page.width, 150);
    EXPECT_EQ(page.height, 3508);
  }
  const std::vector<std::string> strips = Requests("DG_IMAGE\tDAT_IMAGEMEMXFER");
  const auto secondPage = std::find_if(strips.begin(), strips.end(), [](const std::string& line) {
    // The tabs on both sides keep a longer number such as 35080 from matching. Without such a
    // strip the source would not have numbered on, and the comparison above would prove nothing.
    return line.find("\tout.yoffset=3508\t") != std::string::npos;
  });
  EXPECT_NE(secondPage, strips.end()) << "the source numbers the rows on";
}

TEST_F(MultiFeederTest, JamOnTheSecondPageCancelsAndEndsTheRun) {
  Feeder("paper_jam_page = 2\n");
  EXPECT_TRUE(AcquireAll()) << "the first page was delivered";
  EXPECT_TRUE(trace.Has("KVTW_XferReadyMulti : Cancelling"));
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].difference, "");
  // The source must be disabled once after the jam, neither left enabled nor disabled twice.
  EXPECT_EQ(Requests("DG_CONTROL\tDAT_USERINTERFACE\tMSG_DISABLEDS").size(), 1u);
}

TEST_F(MultiFeederTest, CallersAbortFlagEndsTheRunAfterTheImage) {
  Feeder("");
  bool aborting = false;
  // Set from inside the first callback, so the page in hand counts as delivered and the two still
  // in the feeder are not fetched.
  onEach = [&aborting](TIOParams*&) { aborting = true; };
  EXPECT_TRUE(AcquireAll(&aborting));
  EXPECT_EQ(delivered.size(), 1u);
  EXPECT_TRUE(trace.Has("KVTW_XferReadyMulti : Ending : ABORTED, image info not available!"));
}

TEST_F(MultiFeederTest, ProgressAbortSetDuringAnImageTakesEffectBeforeTheNext) {
  Feeder("preferred_buffer = 4096\n");
  // A row of 150 colour pixels takes 450 bytes, so 4096 hold nine rows and the 100 rows need
  // several strips. Progress is then reported within the image, and the flag can be set halfway.
  KVGlobalSettings().SetTwainTransferBufferSize(4096);
  bool aborting = false;
  TProgressRec progress;
  progress.Aborting = &aborting;
  std::vector<int32_t> reported;
  progress.OnProgress = [&](void*, int32_t per) {
    reported.push_back(per);
    if (per >= 30) aborting = true;
  };
  AcquireAll(nullptr, &progress);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].difference, "") << "the image under way is finished";
  EXPECT_GE(reported.back(), 30) << "no abort test inside the image";
  EXPECT_TRUE(trace.Has("KVTW_XferReadyMulti : Ending : Aborting = true!"));
}

TEST_F(MultiFeederTest, RecordStoredByTheCallbackReceivesTheImagesDescription) {
  Feeder("", 2);
  // Held by pointer because the engine keeps using the record after the callback: when the vector
  // grows, the pointers move but the records stay where they are.
  std::vector<std::unique_ptr<TIOParams>> records;
  onEach = [&records](TIOParams*& record) {
    records.push_back(std::make_unique<TIOParams>());
    record = records.back().get();
  };
  ASSERT_TRUE(AcquireAll());
  ASSERT_EQ(records.size(), 2u);
  for (const auto& record : records) {
    EXPECT_EQ(record->Width(), 150);
    EXPECT_EQ(record->Height(), 100);
    EXPECT_EQ(record->DpiX(), 100);
    EXPECT_EQ(record->BitsPerSample(), 8);
    EXPECT_EQ(record->SamplesPerPixel(), 3);
  }
}

TEST_F(MultiFeederTest, UnknownLengthsAreStoredAndWrittenOncePerPage) {
  Feeder("unknown_length = yes\npreferred_buffer = 4096\n", 2);
  KVGlobalSettings().SetTwainTransferBufferSize(4096);
  ASSERT_TRUE(AcquireAll());
  ASSERT_EQ(delivered.size(), 2u);
  // The second page is the one checked, as anything left over from the first would show there.
  EXPECT_EQ(delivered[1].difference, "");
  EXPECT_EQ(trace.Count("KVTW_XferReadyMulti : Copy buffer 0"), 2);
}

TEST_F(MultiFeederTest, PlanarColourFallsBackToNativeForEveryPage) {
  Feeder("planar_only = yes\n", 2);
  ASSERT_TRUE(AcquireAll());
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[1].difference, "");
  EXPECT_EQ(trace.Count("KVTW_XferReadyMulti : Native transfer mode"), 2);
  // The fallback has to come before any strip is asked for, not after a failed one.
  EXPECT_TRUE(Requests("DG_IMAGE\tDAT_IMAGEMEMXFER").empty());
}

// With buffered and file both false the transfer is native.
struct RgbOrderCase {
  const char* name;
  bool buffered;
  bool file;
  uint16_t bits;
};

class RgbOrderTest : public MultiFeederTest, public ::testing::WithParamInterface<RgbOrderCase> {};

// Each transfer's colour in red, green, blue when asked for: the strips as
// the source sends them, a DIB or a file turned.
TEST_P(RgbOrderTest, ColourPagesComeInTheSourcesOrder) {
  const RgbOrderCase& c = GetParam();
  // Has to precede Feeder, which passes the depth to the request.
  bits = c.bits;
  Feeder("", 2);
  params.SetBufferedTransfer(c.buffered);
  params.SetFileTransfer(c.file);
  // This also makes the callback turn the image back before comparing, so one expectation serves
  // both orders.
  params.SetRgbOrder(true);
  ASSERT_TRUE(AcquireAll()) << testing::PrintToString(trace.Entries());
  ASSERT_EQ(delivered.size(), 2u);
  for (const Delivered& page : delivered) EXPECT_EQ(page.difference, "");
}

// The 48-bit case has 16 bits a sample and covers the reduction to 24 bits together with the
// colour order.
INSTANTIATE_TEST_SUITE_P(Transfers, RgbOrderTest,
                         ::testing::Values(RgbOrderCase{"Buffered", true, false, 24},
                                           RgbOrderCase{"BufferedFrom48Bits", true, false, 48},
                                           RgbOrderCase{"Native", false, false, 24},
                                           RgbOrderCase{"File", false, true, 24}),
                         [](const ::testing::TestParamInfo<RgbOrderCase>& c) {
                           return std::string(c.param.name);
                         });

}  // namespace
}  // namespace korvel::test
