// Modeless acquisitions: the source's notices reach the engine through the
// proxy window while the test runs the platform's own message loop.
#include "twain/acquisition/modeless_acquire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquire_fixture.h"
#include "twain/acquisition/proxy_win.h"
#include "twain/connection/connection.h"
#include "win/message.h"
#include "win/window.h"

namespace korvel::test {
namespace {

// Shared state of the modeless tests. The callbacks given to Open count closings, clear grec and
// collect one comparison result per image, while the Run and Dispatch helpers pump the messages
// that make those callbacks happen.
class ModelessAcquireTest : public AcquireFixture {
 protected:
  void Feeder(const std::string& extra, int pages) {
    UseProfile("feeder = yes\nfeeder_pages = " + std::to_string(pages) +
               "\nfeeder_enabled = yes\n" + extra);
    Request(100, twain::TWPT_RGB, 24, frame);
    params.SetFeederEnabled(true);
    // Follows Request, which turns the dialog off.
    params.SetVisibleDialog(true);
  }

  PGrec Open() {
    return KVTWAINAcquireOpen(
        params, &params.TwainShared, &io,
        [this] {
          ++closed;
          // Clears the test's handle as soon as the acquisition has closed, so no test goes on
          // using it.
          grec = nullptr;
        },
        [this](TKVBitmap* image, TIOParams*&, int32_t, int32_t) {
          // Worked out before the result is added, so images one to four are compared with pages
          // 1, 3, 5 and 7. An empty string in the list means the image matched.
          const int32_t page = 2 * static_cast<int32_t>(images.size()) + 1;
          images.push_back(
              ColourDifference(Expected(100, twain::TWPT_RGB, 24, frame, page), *image));
        },
        nullptr, false);
  }

  // The application's loop, until the acquisition has closed.
  void RunUntilClosed() {
    RunUntil([this] { return closed != 0; });
  }
  void RunUntil(const std::function<bool()>& done) {
    MSG msg{};
    // The condition is tested before GetMessageA, which blocks on an empty queue once nothing more
    // is coming. A result of 0 (WM_QUIT) or -1 (error) also ends the loop, so callers check the
    // outcome themselves.
    while (!done() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  // Four sheets, two to each press of Scan.
  void TwoSeries(const std::string& extra) {
    // Four sheets, two scans from the dialog and two accepted images per scan, so both series end
    // with the feeder used up.
    Feeder("dialog_scans = 2\n" + extra, 4);
    params.SetAcceptedImages(2);
  }
  std::vector<std::string> PendingCounts() const {
    std::vector<std::string> counts;
    for (const std::string& line : Requests("DG_CONTROL\tDAT_PENDINGXFERS\tMSG_ENDXFER")) {
      // Keeps the line from "out.count=" to its end. A line without that field makes substr throw,
      // which fails the test.
      counts.push_back(line.substr(line.find("out.count=")));
    }
    return counts;
  }

  // What is queued now, dispatched.
  static void DispatchPending() {
    // Does not wait as RunUntil does. Tests call it after a closing to show that leftover messages
    // neither deliver an image nor call the close callback again.
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }

  // Writes an address as the engine's trace does: lower-case hex, no prefix, at least four digits,
  // so 0x2a becomes "002a".
  static std::string Address(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4jx",
                  static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(p)));
    return text;
  }

  InchFrame frame{1, 1, 2, 2};
  PGrec grec = nullptr;
  int closed = 0;
  std::vector<std::string> images;
};

TEST_F(ModelessAcquireTest, DeliversTheSeriesAndClosesOnTheSourcesRequest) {
  Feeder("", 2);
  grec = Open();
  ASSERT_NE(grec, nullptr) << testing::PrintToString(trace.Entries());
  // Enabled as soon as Open returns; no message has been dispatched yet, and the images come later
  // from the loop.
  EXPECT_EQ(grec->nState, 5);
  EXPECT_FALSE(KVGlobalSettings().IsInsideTwain()) << "the modeless path runs no guarded operation";
  const auto enabling = Requests("DG_CONTROL\tDAT_USERINTERFACE\tMSG_ENABLEDS");
  ASSERT_EQ(enabling.size(), 1u);
  EXPECT_NE(enabling[0].find("modalui=0"), std::string::npos) << enabling[0];

  RunUntilClosed();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(grec, nullptr);
  EXPECT_EQ(images, (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(trace.Has("KVTW_MessageHook : Processed MSG_CLOSEDSREQ"));
  EXPECT_EQ(Requests("DG_CONTROL\tDAT_IDENTITY\tMSG_CLOSEDS").size(),
            Requests("DG_CONTROL\tDAT_IDENTITY\tMSG_OPENDS").size());
  EXPECT_EQ(params.TwainShared.hDSMLib, nullptr) << "always unloaded at the end";
  // One inch at 100 dpi.
  EXPECT_EQ(io.Width(), 100) << "the last image's size";
  DispatchPending();
  EXPECT_EQ(closed, 1);
}

TEST_F(ModelessAcquireTest, DeliversTwoSeriesAndClosesOnTheSourcesRequest) {
  TwoSeries("");
  grec = Open();
  ASSERT_NE(grec, nullptr) << testing::PrintToString(trace.Entries());
  RunUntilClosed();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(grec, nullptr);
  // The parentheses pick the count constructor: four empty strings, one for each image that
  // matched.
  EXPECT_EQ(images, (std::vector<std::string>(4, "")));
  EXPECT_EQ(trace.Count("KVTW_XferReadyMulti : begin"), 2);
  // What is still pending after each transfer: one image left, then none, and the same again for
  // the second press of Scan.
  EXPECT_EQ(PendingCounts(),
            (std::vector<std::string>{"out.count=1", "out.count=0", "out.count=1", "out.count=0"}));
  EXPECT_TRUE(trace.Has("KVTW_MessageHook : Processed MSG_CLOSEDSREQ"));
  EXPECT_EQ(params.TwainShared.hDSMLib, nullptr);
  DispatchPending();
  EXPECT_EQ(closed, 1);
}

TEST_F(ModelessAcquireTest, OwnerClosesAfterTwoSeries) {
  TwoSeries("dialog_close = owner\n");
  grec = Open();
  ASSERT_NE(grec, nullptr) << testing::PrintToString(trace.Entries());
  // Waits for the images and not for the closing, which in this profile does not come from the
  // source and would leave the loop blocked.
  RunUntil([this] { return images.size() == 4; });
  DispatchPending();
  EXPECT_EQ(closed, 0) << "the source leaves the closing to the owner";
  ASSERT_NE(grec, nullptr);
  EXPECT_EQ(images, (std::vector<std::string>(4, "")));
  EXPECT_EQ(trace.Count("KVTW_XferReadyMulti : begin"), 2);
  // A copy, because the close call clears the variable it is given and the callback clears grec;
  // with two variables both effects can be checked.
  PGrec handle = grec;
  KVTWAINAcquireClose(handle);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(Requests("DG_CONTROL\tDAT_IDENTITY\tMSG_CLOSEDS").size(),
            Requests("DG_CONTROL\tDAT_IDENTITY\tMSG_OPENDS").size());
  EXPECT_EQ(params.TwainShared.hDSMLib, nullptr);
  DispatchPending();
  EXPECT_EQ(closed, 1);
}

TEST_F(ModelessAcquireTest, OwnerClosingFromTheImageCallbackEndsAfterTheTransfer) {
  Feeder("dialog_close = owner\n", 2);
  int delivered = 0;
  // Does not use Open, as the image callback here has to close the acquisition itself.
  grec = KVTWAINAcquireOpen(
      params, &params.TwainShared, &io, [this] { ++closed; },
      [&](TKVBitmap*, TIOParams*&, int32_t, int32_t) {
        // Closes on the first image only; a later one would otherwise ask for the closing a second
        // time.
        if (++delivered != 1) return;
        PGrec handle = grec;
        KVTWAINAcquireClose(handle);
        // The owner's handle is cleared at once, while the closing itself, and so the callback,
        // waits until the transfer has finished.
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(closed, 0) << "not while the transfer still runs";
      },
      nullptr, false);
  ASSERT_NE(grec, nullptr);
  RunUntilClosed();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(Requests("DG_CONTROL\tDAT_IDENTITY\tMSG_CLOSEDS").size(),
            Requests("DG_CONTROL\tDAT_IDENTITY\tMSG_OPENDS").size());
  DispatchPending();
  EXPECT_EQ(closed, 1);
}

TEST_F(ModelessAcquireTest, OwnerClosesWhileTheDialogIsOpen) {
  Feeder("", 1);
  grec = Open();
  ASSERT_NE(grec, nullptr);
  // Closed before any message was dispatched, so the notice the source has already queued is still
  // waiting when the record goes away.
  PGrec handle = grec;
  KVTWAINAcquireClose(handle);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(trace.Has("KVTWAINAcquireClose : end"));
  EXPECT_EQ(Requests("DG_CONTROL\tDAT_USERINTERFACE\tMSG_DISABLEDS").size(), 1u);
  DispatchPending();
  EXPECT_TRUE(images.empty()) << "the notice queued for the closed acquisition is not acted on";
  EXPECT_EQ(closed, 1);
}

TEST_F(ModelessAcquireTest, CloseRequestedDuringAFailedTransferEndsItAfterwards) {
  // The jam ends the batch; the source's user then closes the dialog while
  // the engine is still inside the transfer.
  Feeder("paper_jam_page = 1\n", 1);
  grec = Open();
  ASSERT_NE(grec, nullptr);
  // Returns only once the close callback has run, so a close request lost during the transfer
  // would leave the test waiting here.
  RunUntilClosed();
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(images.empty());
  EXPECT_TRUE(trace.Has("KVTW_XferReadyMulti : Cancelling"));
  EXPECT_EQ(Requests("DG_CONTROL\tDAT_IDENTITY\tMSG_CLOSEDS").size(),
            Requests("DG_CONTROL\tDAT_IDENTITY\tMSG_OPENDS").size());
}

TEST_F(ModelessAcquireTest, MessageBelowState5GetsDefaultProcessingOnly) {
  auto record = std::make_unique<TGrec>();
  KVTW_InitGrec(*record);
  // One below the state in which the message hook takes part, so a message to the proxy window
  // must be traced by the window but not offered to the hook.
  record->nState = 4;
  record->TWParams = &params;
  record->PTwainShared = &params.TwainShared;
  int closedHere = 0;
  record->closeCallbackProc = [&closedHere] { ++closedHere; };
  {
    // The window takes the record over from the unique_ptr. Leaving the inner scope destroys the
    // window, and by then the record's close callback must have run once.
    TKVProxyWin window(record.release());
    SendMessageA(window.handle, WM_USER, 0, 0);
    EXPECT_TRUE(
        trace.Has("TKVProxyWin.WWndProc : Msg=0400 grec=" + Address(window.grec) + " state=4"))
        << testing::PrintToString(trace.Entries());
    EXPECT_FALSE(trace.Has("KVTW_MessageHook : State >= 5"));
  }
  EXPECT_EQ(closedHere, 1);
}

// An opening step that fails, with the trace line that proves it was this step.
struct OpenFailure {
  const char* name;
  const char* profile;
  const char* traced;
};

class ModelessOpenFailureTest : public ModelessAcquireTest,
                                public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(ModelessOpenFailureTest, FreesTheRecordOnceAndCallsTheCallbackOnce) {
  Feeder(GetParam().profile, 1);
  // On failure the close callback has already run by the time Open returns null, so a caller must
  // not expect a later one and has nothing left to close.
  EXPECT_EQ(Open(), nullptr);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(trace.Has(GetParam().traced)) << testing::PrintToString(trace.Entries());
  // Both failing steps must clean up through the same closing routine, and only once, even though
  // they fail at different depths.
  EXPECT_EQ(trace.Count("_KVTWAINAcquireClose : end"), 1);
  EXPECT_EQ(params.TwainShared.hDSMLib, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Steps, ModelessOpenFailureTest,
                         ::testing::Values(OpenFailure{"SourceCannotBeOpened", "fail_open = yes\n",
                                                       "KVTW_OpenSource : FAILED!"},
                                           OpenFailure{"SourceCannotBeEnabled",
                                                       "fail_enable = yes\n",
                                                       "KVTW_EnableSource : FAILED!"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(ModelessWithoutManagerTest, OpeningFailsAndCallsTheCallbackOnce) {
  SettingsRestorer settings;
  // A plain test with its own environment, because the fixture's environment holds a copy of the
  // manager. It is declared before params and so outlives them.
  TwainTestEnvironment env(TwainEnvironmentOptions{false});
  TKVTwainParams params(nullptr);
  TIOParams io;
  int closed = 0;
  // The image callback is empty, since no transfer can take place; the close callback is still
  // owed to the caller exactly once.
  EXPECT_EQ(KVTWAINAcquireOpen(
                params, &params.TwainShared, &io, [&closed] { ++closed; }, {}, nullptr, false),
            nullptr);
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace korvel::test
