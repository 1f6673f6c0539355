// Buffered transfers that the source cancels or fails after some strips:
// a single image keeps the rows received in an image of the described size,
// whatever the target held before, and the error text says what happened; in the multi-image and
// modeless roads the pages before the cut reach the callback whole and the cut page does not.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "acquire_fixture.h"
#include "twain/acquisition/modeless_acquire.h"
#include "win/message.h"

namespace korvel::test {
namespace {

// 150 x 100 RGB at 100 dpi, 450 bytes a row: strips of 9 rows.
constexpr InchFrame kFrame{1, 1, 2.5, 2};
constexpr int32_t kWidth = 150;
constexpr int32_t kLength = 100;
constexpr const char* kSmallStrips = "preferred_buffer = 4096\n";

struct EndCase {
  const char* name;
  const char* fault;           // of the single image, after some strips
  int32_t rowsReceived;        // before it
  const char* faultAtRowZero;  // the same ending before the first strip
  const char* feederFault;     // of a feeder with three sheets
  size_t wholePages;           // that reach the callback before it
  int32_t lastError;           // the return code of the single image's failure
  const char* lastErrorText;   // what it says
};

// The virtual scanner jams halfway down the page; its cancel comes on every page.
const EndCase kEndCases[] = {
    {"Cancelled", "cancel_at_row = 40\n", 40, "cancel_at_row = 0\n", "cancel_at_row = 40\n", 0,
     twain::TWRC_CANCEL, "Operation cancelled"},
    {"Failed", "paper_jam_page = 1\n", kLength / 2, "throw_on = DAT_IMAGEMEMXFER\n",
     "paper_jam_page = 2\n", 1, twain::TWRC_FAILURE, "Transfer failed because of a feeder error"},
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndedBySourceTest : public AcquireFixture, public ::testing::WithParamInterface<EndCase> {
 protected:
  void SetUp() override {
    KVGlobalSettings().SetTwainTransferBufferSize(4096);
    params.SetBufferedTransfer(true);
  }

  void Flatbed(const char* fault) {
    UseProfile(std::string(kSmallStrips) + fault);
    Request(100, twain::TWPT_RGB, 24, kFrame);
    bitmap.Allocate(7, 5, kv8g, 0, 255);
  }

  void Feeder(const std::string& extra = "") {
    UseProfile("feeder = yes\nfeeder_pages = 3\nfeeder_enabled = yes\n" + extra + kSmallStrips +
               GetParam().feederFault);
    Request(100, twain::TWPT_RGB, 24, kFrame);
    params.SetFeederEnabled(true);
  }

  // The callback's check of each page: its difference from the chart, empty
  // when the page is whole.
  TKVMultiCallBack Collect() {
    return [this](TKVBitmap* image, TIOParams*&, int32_t, int32_t) {
      const int32_t page = 2 * static_cast<int32_t>(pages.size()) + 1;
      pages.push_back(
          ColourDifference(Expected(100, twain::TWPT_RGB, 24, kFrame, page), *image) +
          (image->Height() == kLength ? "" : "cut to " + std::to_string(image->Height())));
    };
  }

  std::vector<std::string> WholePages() const {
    return std::vector<std::string>(GetParam().wholePages, "");
  }

  std::vector<std::string> pages;
};

TEST_P(EndedBySourceTest, SingleImageKeepsTheRowsReceivedAtFullSize) {
  Flatbed(GetParam().fault);

  EXPECT_FALSE(Acquire()) << testing::PrintToString(trace.Entries());

  EXPECT_EQ(bitmap.Width(), kWidth);
  EXPECT_EQ(bitmap.Height(), kLength) << "not cropped to the rows received";
  EXPECT_EQ(bitmap.PixelFormat(), kv24RGB);
  EXPECT_EQ(
      ColourDifference(Expected(100, twain::TWPT_RGB, 24, kFrame), bitmap, GetParam().rowsReceived),
      "");
  EXPECT_EQ(io.Height(), kLength);
  EXPECT_EQ(params.LastError, GetParam().lastError);
  EXPECT_EQ(params.LastErrorStr, GetParam().lastErrorText);
  EXPECT_EQ(Requests("DG_CONTROL\tDAT_USERINTERFACE\tMSG_DISABLEDS").size(), 1u);
}

TEST_P(EndedBySourceTest, SingleImageEndedBeforeItsFirstRowLeavesTheTargetAsItWas) {
  Flatbed(GetParam().faultAtRowZero);

  EXPECT_FALSE(Acquire());

  EXPECT_EQ(bitmap.Width(), 7);
  EXPECT_EQ(bitmap.Height(), 5);
  EXPECT_EQ(bitmap.PixelFormat(), kv8g);
}

TEST_P(EndedBySourceTest, MultiImageDeliversOnlyThePagesBeforeTheCut) {
  Feeder();

  KVTW_Acquire(nullptr, true, params, Collect(), nullptr, nullptr, &params.TwainShared, nullptr,
               false, nullptr);

  EXPECT_EQ(pages, WholePages()) << testing::PrintToString(trace.Entries());
  EXPECT_EQ(Requests("DG_CONTROL\tDAT_USERINTERFACE\tMSG_DISABLEDS").size(), 1u);
}

TEST_P(EndedBySourceTest, ModelessDeliversOnlyThePagesBeforeTheCutAndStaysOpen) {
  // The scanner's dialog would otherwise close itself after the batch.
  Feeder("dialog_close = owner\n");
  params.SetVisibleDialog(true);
  int closed = 0;
  PGrec grec = KVTWAINAcquireOpen(
      params, &params.TwainShared, &io, [&closed] { ++closed; }, Collect(), nullptr, false);
  ASSERT_NE(grec, nullptr) << testing::PrintToString(trace.Entries());

  // The cut transfer disables the source; closing is left to the owner.
  MSG msg{};
  while (Requests("DG_CONTROL\tDAT_USERINTERFACE\tMSG_DISABLEDS").empty() &&
         GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  EXPECT_EQ(closed, 0);
  KVTWAINAcquireClose(grec);
  EXPECT_EQ(closed, 1);

  EXPECT_EQ(pages, WholePages());
}

INSTANTIATE_TEST_SUITE_P(Ends, EndedBySourceTest, ::testing::ValuesIn(kEndCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace korvel::test
