// The layer's additions to Win32 on Windows: the pending messages of one
// round, the toolkit pump that runs only while the thread's loop waits, and
// the number conversions in the C locale whatever the thread's locale is.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "rtl/c_locale.h"
#include "rtl/convert.h"
#include "win/files.h"
#include "win/message.h"
#include "win/window.h"

namespace {

// From the WM_APP range, which Windows leaves to applications, so no system message can be
// mistaken for a note.
constexpr UINT kNote = WM_APP + 1;

struct Receiver {
  std::vector<WPARAM> received;
  HWND window = nullptr;
};

// The Receiver travels in lParam, so the window keeps no pointer to it. It must therefore outlive
// every note still queued for the window.
LRESULT CALLBACK ReceiverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != kNote) return DefWindowProcA(hwnd, msg, wParam, lParam);
  auto* receiver = reinterpret_cast<Receiver*>(lParam);
  receiver->received.push_back(wParam);
  // A handler that posts again: the note waits for the next round.
  if (wParam == 1) PostMessageA(hwnd, kNote, 3, lParam);
  return 0;
}

class WindowsLayerTest : public ::testing::Test {
 protected:
  // The class is registered again for each test of the fixture. After the first time the name is
  // already taken, and the window is created from the class registered then. HWND_MESSAGE makes a
  // message-only window, which is never shown.
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &ReceiverProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KorvelTestReceiver";
    RegisterClassA(&wc);
    fReceiver.window = CreateWindowExA(0, "KorvelTestReceiver", "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                       nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(fReceiver.window, nullptr);
  }
  void TearDown() override { DestroyWindow(fReceiver.window); }
  // Posts rather than sends: nothing reaches fReceiver until a round or a message loop dispatches
  // the queue.
  void Post(WPARAM note) {
    PostMessageA(fReceiver.window, kNote, note, reinterpret_cast<LPARAM>(&fReceiver));
  }

  Receiver fReceiver;
};

TEST_F(WindowsLayerTest, PendingMessagesAreThoseQueuedWhenTheRoundBegins) {
  Post(1);
  Post(2);
  KorvelProcessPendingMessages();
  // Handling note 1 queues note 3 behind note 2. The first round still ends after 2, and the
  // second round delivers 3.
  EXPECT_EQ(fReceiver.received, (std::vector<WPARAM>{1, 2}));
  KorvelProcessPendingMessages();
  EXPECT_EQ(fReceiver.received, (std::vector<WPARAM>{1, 2, 3}));
}

TEST_F(WindowsLayerTest, ThePumpRunsOnlyOnceTheThreadsLoopWaits) {
  struct Toolkit {
    int waits = 0;
    HWND window = nullptr;
  } toolkit{0, fReceiver.window};
  // The lambda captures nothing, as a plain function pointer requires; the toolkit comes in
  // through context. Calls that may not block return uncounted, so waits counts only real waits of
  // the loop.
  static constexpr KorvelMessagePump kPump{[](void* context, BOOL mayBlock) {
                                             auto* self = static_cast<Toolkit*>(context);
                                             if (!mayBlock) return;
                                             ++self->waits;
                                             // Uninstalled from inside its own call, so one wait
                                             // is all it serves. The WM_QUIT then makes
                                             // GetMessageA return 0, which ends the loop below.
                                             KorvelSetMessagePump(nullptr, nullptr);
                                             PostMessageA(self->window, WM_QUIT, 0, 0);
                                           },
                                           nullptr};
  KorvelSetMessagePump(&kPump, &toolkit);
  Post(1);
  KorvelProcessPendingMessages();
  EXPECT_EQ(toolkit.waits, 0) << "the pump ran while messages were pending";

  // Note 3, queued by note 1 during the round above, is dispatched first. Only then is the queue
  // empty, so the loop waits and the pump runs once.
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);

  EXPECT_EQ(toolkit.waits, 1);
  EXPECT_EQ(fReceiver.received, (std::vector<WPARAM>{1, 3}));
}

TEST(WindowsPathTest, ThePathIsTakenAsItIs) {
  // The returned string is the caller's to release, with free rather than delete.
  const std::unique_ptr<char, decltype(&std::free)> path(KorvelPosixPath("C:\\dir\\x.ds"),
                                                         &std::free);
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path.get(), "C:\\dir\\x.ds");
}

// A thread whose C locale writes a comma still gets the engine's own forms.
TEST(WindowsLocaleTest, ConversionsKeepThePointWhateverTheThreadsLocale) {
  // From here setlocale changes this thread only. The earlier mode is kept and put back on both
  // ways out.
  const int mode = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
  // Copied into a string, because a later setlocale call may overwrite the buffer it returned.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  // A null result leaves the locale as it was, so the skip has only the thread mode to restore.
  if (std::setlocale(LC_NUMERIC, "German_Germany.1252") == nullptr) {
    _configthreadlocale(mode);
    GTEST_SKIP() << "no German locale";
  }
  rtl::SetDecimalSeparator('.');
  EXPECT_EQ(rtl::FloatToStr(1.25L), "1.25");
  EXPECT_EQ(rtl::StrToFloat("2.5"), 2.5L);
  {
    const rtl::TCNumericScope cLocale;
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
  }
  EXPECT_STREQ(std::localeconv()->decimal_point, ",") << "the thread's locale comes back";
  rtl::SetDecimalSeparator(0);
  std::setlocale(LC_NUMERIC, before.c_str());
  _configthreadlocale(mode);
}

}  // namespace
