// How a modal acquisition ends: the user, the source, the loop's time-out,
// a quit request, a second acquisition, the settings dialog, the opening
// steps that fail and what stays kept between acquisitions.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "acquire_fixture.h"
#include "twain/acquisition/enable_source.h"
#include "win/message.h"
#include "win/tick.h"
#include "win/window.h"

namespace korvel::test {
namespace {

// Two top-level windows of the application: the active one, which the
// engine keeps enabled, and another one that it disables while the source
// is enabled. Disabling the other one queues a message ahead of the
// source's first notice; OnLoop runs when the engine's loop dispatches it.
class ApplicationWindows {
 public:
  ApplicationWindows() {
    // The static initialiser registers the class once per process, as a second registration of the
    // same name would fail; later objects reuse it.
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "AcquireTestWindow";
      return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    other = CreateWindowExA(0, "AcquireTestWindow", "other", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                            nullptr, nullptr, nullptr, nullptr);
    active = CreateWindowExA(0, "AcquireTestWindow", "active", WS_POPUP | WS_VISIBLE, 0, 0, 300,
                             200, nullptr, nullptr, nullptr, nullptr);
    SetActiveWindow(active);
    // Only the other window carries the object pointer. Messages sent while it is being created,
    // and those of the active window, find zero there, which is why Proc tests for null.
    SetWindowLongPtrA(other, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    static const KorvelWindowBackend backend{Disabled, nullptr, nullptr, nullptr, nullptr, nullptr};
    KorvelAttachWindowBackend(other, &backend, this);
  }
  ~ApplicationWindows() {
    DestroyWindow(other);
    DestroyWindow(active);
  }
  ApplicationWindows(const ApplicationWindows&) = delete;
  ApplicationWindows& operator=(const ApplicationWindows&) = delete;

  HWND other;
  HWND active;
  std::function<void()> OnLoop;
  bool disabledDuringScan = false;
  // Messages WM_APP, WM_APP + 1, ... queued after the WM_USER.
  int extraPosts = 0;

 private:
  // Reacts to disabling only, so enabling the window again at the end of a scan queues nothing.
  // WM_USER is posted first, which puts OnLoop ahead of the extra messages.
  static void Disabled(void* context, BOOL enabled) {
    auto* self = static_cast<ApplicationWindows*>(context);
    if (enabled) return;
    self->disabledDuringScan = true;
    PostMessageA(self->other, WM_USER, 0, 0);
    for (int i = 0; i < self->extraPosts; ++i) PostMessageA(self->other, WM_APP + i, 0, 0);
  }
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ApplicationWindows*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Without an OnLoop the message gets default processing, so a test can leave the callback
    // empty and still have a message in the queue.
    if (msg == WM_USER && self != nullptr && self->OnLoop) {
      self->OnLoop();
      return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
};

class AcquireOutcomeTest : public AcquireFixture {
 protected:
  // Half an inch each way, which at the 100 dpi of Scan is 50 x 50 pixels; small, yet tall enough
  // for a cancel at row 20 to fall inside the image.
  AcquireOutcomeTest() { frame = InchFrame{1, 1, 1.5, 1.5}; }
  // Writes the device profile and the request for an 8-bit grey scan. Request hides the dialog, so
  // a test that wants it visible has to say so after this call.
  void Scan(const std::string& profile) {
    UseProfile(profile);
    Request(100, twain::TWPT_GRAY, 8, frame);
  }
  InchFrame frame;
};

// One way for an acquisition to end without success. Acquire gives false in each case, so the
// traced line is what tells that the intended cause ended it and not some other failure.
struct EndCase {
  const char* name;
  const char* profile;
  bool visibleDialog;
  const char* traced;
};

class AcquireEndTest : public AcquireOutcomeTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(AcquireEndTest, GivesFalseAndWalksEveryStateDown) {
  Scan(GetParam().profile);
  // Has to follow Scan, whose Request turns the dialog off.
  params.SetVisibleDialog(GetParam().visibleDialog);
  EXPECT_FALSE(Acquire());
  EXPECT_TRUE(trace.Has(GetParam().traced)) << testing::PrintToString(trace.Entries());
  EXPECT_TRUE(trace.Has("KVTW_Acquire : end"));
  // Compares the two counts instead of fixing a number: however often the source was opened, each
  // opening needs its closing.
  EXPECT_EQ(Requests("DG_CONTROL\tDAT_IDENTITY\tMSG_CLOSEDS").size(),
            Requests("DG_CONTROL\tDAT_IDENTITY\tMSG_OPENDS").size());
  EXPECT_FALSE(KVGlobalSettings().IsInsideTwain());
}

// The first case ends in the message hook, because the user closes the dialog before a transfer.
// The other three get as far as KVTW_XferReady and fail there in different ways.
INSTANTIATE_TEST_SUITE_P(
    Ends, AcquireEndTest,
    ::testing::Values(EndCase{"UserCancelsTheDialog", "dialog_action = cancel\n", true,
                              "KVTW_MessageHook : Processed MSG_CLOSEDSREQ"},
                      EndCase{"SourceCancelsTheTransfer", "cancel_at_row = 20\n", false,
                              "KVTW_XferReady : TWRC_CANCEL"},
                      EndCase{"TransferFails", "paper_jam_page = 1\n", false,
                              "KVTW_XferReady : TWRC_FAILURE"},
                      EndCase{"ImageCannotBeDescribed", "throw_on = DAT_IMAGEINFO\n", false,
                              "KVTW_XferReady : ABORTED, image info not available!"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(AcquireOutcomeTest, MessageHookTracesBeginOnEveryCall) {
  Scan("");
  ASSERT_TRUE(Acquire());
  const std::vector<std::string> entries = trace.Entries();
  int offered = 0;
  // Starts at 1 because each state line is checked against the entry before it.
  for (size_t i = 1; i < entries.size(); ++i) {
    const bool stateLine = entries[i] == "KVTW_MessageHook : State >= 5" ||
                           entries[i].rfind("KVTW_MessageHook : state = ", 0) == 0;
    if (!stateLine) continue;
    ++offered;
    EXPECT_EQ(entries[i - 1], "KVTW_MessageHook : begin") << "before entry " << i;
  }
  // Keeps the test from passing when no state line was traced and the loop checked nothing.
  EXPECT_GT(offered, 0);
}

TEST_F(AcquireOutcomeTest, ModalLoopTracesEachMessageItTakesOnce) {
  // Its only job here is to queue known messages: OnLoop stays empty, and being disabled posts
  // WM_USER and then two extra ones.
  ApplicationWindows windows;
  windows.extraPosts = 2;
  Scan("");
  ASSERT_TRUE(Acquire());
  // The virtual scanner's notice comes through the manager, which wakes the loop with WM_NULL.
  const char* notice = "$0000";
  std::vector<std::string> taken;
  const std::string head = "KVTW_ModalEventLoop : Event.msg=";
  for (const std::string& entry : trace.Entries()) {
    if (entry.rfind(head, 0) == 0) taken.push_back(entry.substr(head.size()));
  }
  // The application's three, then the source's notice, whose transfer ends the loop.
  EXPECT_EQ(taken, (std::vector<std::string>{"$0400", "$8000", "$8001", notice}));
}

TEST_F(AcquireOutcomeTest, ApplicationWindowsAreDisabledWhileTheSourceIsEnabled) {
  ApplicationWindows windows;
  Scan("");
  // Both flags start at the opposite of what is expected, so the test also fails when OnLoop never
  // runs.
  bool otherEnabledInLoop = true;
  bool activeEnabledInLoop = false;
  windows.OnLoop = [&] {
    otherEnabledInLoop = IsWindowEnabled(windows.other) != 0;
    activeEnabledInLoop = IsWindowEnabled(windows.active) != 0;
  };
  ASSERT_TRUE(Acquire());
  EXPECT_FALSE(otherEnabledInLoop);
  EXPECT_TRUE(activeEnabledInLoop);
  // After the acquisition the disabled window must be usable again and the activation must be back
  // where it was.
  EXPECT_TRUE(IsWindowEnabled(windows.other));
  EXPECT_EQ(GetActiveWindow(), windows.active);
}

// A loop limit and the time that passes before the first message is handled, both in milliseconds;
// a limit of 0 stands for no limit.
struct TimeOutCase {
  const char* name;
  int32_t limit;
  DWORD waited;
  bool timesOut;
};

class LoopTimeOutTest : public AcquireOutcomeTest,
                        public ::testing::WithParamInterface<TimeOutCase> {};

TEST_P(LoopTimeOutTest, IsMeasuredFromTheLoopsStartWhenAMessageArrives) {
  ApplicationWindows windows;
  Scan("");
  KVGlobalSettings().SetTwainLoopTimeOut(GetParam().limit);
  // Across the wrap of the tick counter.
  KorvelSetTickCount(0xFFFFFFFFu - 1000);
  // The clock jumps while the WM_USER message is dispatched, ahead of the source's notice, so the
  // limit is already exceeded before that notice is handled.
  windows.OnLoop = [] { KorvelSetTickCount(GetTickCount() + GetParam().waited); };
  EXPECT_EQ(Acquire(), !GetParam().timesOut);
  // On a time-out the transfer notice must not be processed any more, while the loop still ends
  // properly and the source is disabled exactly once in either outcome.
  EXPECT_EQ(trace.Has("KVTW_MessageHook : Processed MSG_XFERREADY"), !GetParam().timesOut);
  EXPECT_TRUE(trace.Has("KVTW_ModalEventLoop : end"));
  EXPECT_EQ(Requests("DG_CONTROL\tDAT_USERINTERFACE\tMSG_DISABLEDS").size(), 1u);
}

// The last case waits 4000000000 ms, which does not fit a signed 32-bit number, to show that a
// limit of 0 is not compared with the elapsed time at all.
INSTANTIATE_TEST_SUITE_P(Limits, LoopTimeOutTest,
                         ::testing::Values(TimeOutCase{"WaitedPastTheLimit", 30000, 40000, true},
                                           TimeOutCase{"WaitedWithinTheLimit", 30000, 29000, false},
                                           TimeOutCase{"NoLimit", 0, 4000000000u, false}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(AcquireOutcomeTest, QuitDuringTheScanEndsTheLoopAndIsNotPostedAgain) {
  ApplicationWindows windows;
  Scan("");
  // The source's notice is taken away: the quit comes while it is awaited.
  windows.OnLoop = [] {
    MSG pending{};
    // Emptied before the quit is posted, since this loop takes messages of every kind and would
    // swallow the WM_QUIT as well.
    while (PeekMessageA(&pending, nullptr, 0, 0, PM_REMOVE)) {
    }
    PostQuitMessage(7);
  };
  EXPECT_FALSE(Acquire());
  EXPECT_TRUE(trace.Has("KVTW_Acquire : end"));
  MSG msg{};
  // The engine's loop consumed the quit; had it been posted again, the filtered peek would find
  // it.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(AcquireOutcomeTest, SecondAcquisitionDuringOneIsRefusedAndLeavesItAlone) {
  ApplicationWindows windows;
  Scan("");
  // Starts true so that a callback that never ran shows up as a failure below.
  bool second = true;
  TKVBitmap otherBitmap;
  TIOParams otherParams;
  windows.OnLoop = [&] {
    // Shares params and TwainShared with the running acquisition, but has its own bitmap and io,
    // so anything the refused call delivered would be seen apart from the first result.
    second = KVTW_Acquire(&otherBitmap, false, params, {}, &otherParams, nullptr,
                          &params.TwainShared, nullptr, false, nullptr);
  };
  ASSERT_TRUE(Acquire());
  EXPECT_FALSE(second);
  EXPECT_TRUE(otherBitmap.IsEmpty());
  // A count of 1 means the second call was turned away before its own begin trace; the pixel
  // comparison then shows that the first scan came through unharmed.
  EXPECT_EQ(trace.Count("KVTW_Acquire : begin"), 1);
  EXPECT_EQ(ColourDifference(Expected(100, twain::TWPT_GRAY, 8, frame), bitmap), "");
}

TEST_F(AcquireOutcomeTest, SettingsOnlyWithOkStoresTheSourcesSettings) {
  Scan("custom_data = yes\ncustom_data_text = tuned\nsettings_dialog_action = ok\n");
  params.SetShowSettingsOnly(true);
  EXPECT_TRUE(Acquire());
  EXPECT_TRUE(trace.Has("KVTW_EnableSource : UI Only"));
  EXPECT_EQ(Requests("DG_CONTROL\tDAT_USERINTERFACE\tMSG_ENABLEDSUIONLY").size(), 1u);
  EXPECT_TRUE(bitmap.IsEmpty());
  // Built from pointer and size, because the stored settings are a block of bytes with no promise
  // of a terminator. The text is searched for, as the source may store more around it.
  const std::string stored(reinterpret_cast<const char*>(params.SourceSettings().Memory()),
                           params.SourceSettings().Size());
  EXPECT_NE(stored.find("tuned"), std::string::npos) << stored;
}

TEST_F(AcquireOutcomeTest, SettingsOnlyWithCancelGivesFalse) {
  Scan("custom_data = yes\nsettings_dialog_action = cancel\n");
  params.SetShowSettingsOnly(true);
  EXPECT_FALSE(Acquire());
  // Cancelling must leave the stored settings empty, even though the source offers custom data.
  EXPECT_EQ(params.SourceSettings().Size(), 0u);
}

TEST_F(AcquireOutcomeTest, DialogIsShownWhenTheSourceCannotHideIt) {
  Scan("ui_controllable = no\n");
  ASSERT_TRUE(Acquire());
  EXPECT_TRUE(trace.Has("KVTW_EnableSource : CAP_UICONTROLLABLE=False"));
  const auto enabling = Requests("DG_CONTROL\tDAT_USERINTERFACE\tMSG_ENABLEDS");
  ASSERT_EQ(enabling.size(), 1u);
  // Scan asked for a hidden dialog, but a source that cannot hide it is enabled with it shown and
  // modal. 65535 is 0xFFFF, a 16-bit true with all bits set.
  EXPECT_NE(enabling[0].find("showui=65535"), std::string::npos) << enabling[0];
  EXPECT_NE(enabling[0].find("modalui=65535"), std::string::npos) << enabling[0];
}

TEST_F(AcquireOutcomeTest, CompatibilityModeTransfersByFileAndKeepsTheSetting) {
  Scan("");
  params.SetCompatibilityMode(true);
  ASSERT_TRUE(Acquire());
  EXPECT_TRUE(params.FileTransfer());
  EXPECT_TRUE(trace.Has("KVTW_XferReady : File transfer mode"));
  // Nothing is sent in this mode: the whole glass at the source's defaults.
  EXPECT_EQ(
      ColourDifference(Expected(100, twain::TWPT_RGB, 24, InchFrame{0, 0, 8.5, 11.69}), bitmap),
      "");
}

TEST_F(AcquireOutcomeTest, FailedEnablingClosesTheSourceAndTheManager) {
  Scan("fail_enable = yes\n");
  EXPECT_FALSE(Acquire());
  EXPECT_EQ(Requests("DG_CONTROL\tDAT_IDENTITY\tMSG_CLOSEDS").size(),
            Requests("DG_CONTROL\tDAT_IDENTITY\tMSG_OPENDS").size());
  EXPECT_TRUE(trace.Has("KVTW_EnableSource : FAILED!"));
  // The failure comes before the loop, so neither the loop's begin nor the normal end is traced,
  // although source openings and closings still balance.
  EXPECT_FALSE(trace.Has("KVTW_ModalEventLoop : begin"));
  EXPECT_FALSE(trace.Has("KVTW_Acquire : end"));
  EXPECT_TRUE(IsWindow(params.TwainShared.hproxy)) << "kept: kvtcReleaseTwainResources is off";
}

TEST_F(AcquireOutcomeTest, ManagerAndProxyWindowAreKeptForTheNextAcquisition) {
  IncludeOption(kvtcReuseTwainWindowHandle);
  Scan("");
  ASSERT_TRUE(Acquire());
  // The library stays loaded between the two calls, and the second must use the same proxy window,
  // compared by handle.
  EXPECT_NE(params.TwainShared.hDSMLib, nullptr);
  const HWND proxy = params.TwainShared.hproxy;
  EXPECT_TRUE(IsWindow(proxy));
  ASSERT_TRUE(Acquire());
  EXPECT_EQ(params.TwainShared.hproxy, proxy);
}

TEST_F(AcquireOutcomeTest, KeptProxyWindowThatWasDestroyedIsMadeAgain) {
  IncludeOption(kvtcReuseTwainWindowHandle);
  Scan("");
  ASSERT_TRUE(Acquire());
  const HWND destroyed = params.TwainShared.hproxy;
  // Destroyed behind the engine's back: TwainShared still holds a handle that is not null but no
  // longer names a window, so a null test alone would not notice.
  DestroyWindow(destroyed);
  // Ends the loop should the source's notice go to the dead window.
  PostQuitMessage(0);
  EXPECT_TRUE(Acquire()) << testing::PrintToString(trace.Entries());
  EXPECT_NE(params.TwainShared.hproxy, destroyed);
  EXPECT_TRUE(IsWindow(params.TwainShared.hproxy));
  MSG quit{};
  // Takes away the quit if the acquisition left it queued, so that it cannot end a loop of a later
  // test. Whether one was found does not matter.
  PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

TEST_F(AcquireOutcomeTest, FailedOpeningKeepsTheProxyWindowUnlessResourcesAreReleased) {
  Scan("fail_open = yes\n");
  EXPECT_FALSE(Acquire());
  EXPECT_TRUE(IsWindow(params.TwainShared.hproxy));
  // Same failure, now with the option on: the second attempt has to clear both the window kept by
  // the first and the library handle.
  IncludeOption(kvtcReleaseTwainResources);
  EXPECT_FALSE(Acquire());
  EXPECT_EQ(params.TwainShared.hproxy, nullptr);
  EXPECT_EQ(params.TwainShared.hDSMLib, nullptr);
}

TEST_F(AcquireOutcomeTest, EnablingOutsideState4IsRefused) {
  TGrec grec;
  // The state alone decides: the record has no source and no window, and the call must give up
  // before it needs either.
  grec.nState = 5;
  EXPECT_FALSE(KVTW_EnableSource(grec, nullptr));
  EXPECT_TRUE(trace.Has("KVTW_EnableSource : Already enabled"));
}

}  // namespace
}  // namespace korvel::test
