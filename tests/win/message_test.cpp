/*
 * Checks the message queues of threads: posting, filtering, quitting, dispatching to a window
 * procedure, and waiting with or without a toolkit pump. The fixture makes one window whose
 * procedure logs user messages in the global list of dispatched messages. Messages reach that log
 * when a test dispatches them; taking them from the queue is not enough. Tests share a thread and
 * hence a queue, so TearDown empties it. A test that installs the fake toolkit removes it again
 * before the toolkit goes out of scope.
 */
#include "win/message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "window_fixture.h"

namespace {

std::vector<UINT> dispatched;

LRESULT dispatchLog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Leaves out messages such as WM_CREATE, which making a window sends by itself.
  if (msg >= WM_USER && msg < WM_APP) dispatched.push_back(msg);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class Messages : public WindowFixture {
 protected:
  void SetUp() override {
    dispatched.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = dispatchLog;
    wc.lpszClassName = "KorvelMessages";
    // The result is ignored, because from the second test on the class is already registered and
    // the call fails.
    RegisterClassA(&wc);
    hwnd_ = Make("KorvelMessages");
    ASSERT_NE(hwnd_, nullptr);
  }
  void TearDown() override {
    MSG msg;
    // A null window takes thread messages too, so nothing posted here reaches the next test.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    WindowFixture::TearDown();
  }
  HWND hwnd_ = nullptr;
};

TEST_F(Messages, PostedMessagesComeBackInOrderAndQuitEndsGetMessage) {
  for (UINT i = 0; i < 5; ++i)
    ASSERT_TRUE(PostMessageA(hwnd_, WM_USER + i, i, -static_cast<LPARAM>(i)));
  // Posted before anything is read, yet the quit must not overtake the five messages. Its code 3
  // comes back in wParam.
  PostQuitMessage(3);
  MSG msg{};
  for (UINT i = 0; i < 5; ++i) {
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.hwnd, hwnd_);
    EXPECT_EQ(msg.message, WM_USER + i);
    EXPECT_EQ(msg.wParam, i);
    EXPECT_EQ(msg.lParam, -static_cast<LPARAM>(i));
  }
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  // The quit is delivered once; after GetMessage has taken it the queue is empty.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, PeekWithoutRemovalLeavesTheMessageQueued) {
  MSG msg{};
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  PostMessageA(hwnd_, WM_USER, 0, 0);
  PostMessageA(hwnd_, WM_USER + 1, 0, 0);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, QuitIsPeekedWithoutRemovalAndStaysForGetMessage) {
  PostQuitMessage(0);
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
}

TEST_F(Messages, FiltersByWindowAndRangeButNeverHoldQuitBack) {
  HWND other = Make("KorvelMessages");
  PostMessageA(other, WM_USER, 0, 0);
  PostMessageA(hwnd_, WM_USER + 1, 0, 0);
  PostMessageA(hwnd_, WM_USER + 9, 0, 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 2, 0, 0);
  MSG msg{};
  // The window filter passes over the older WM_USER, which belongs to the other window.
  ASSERT_TRUE(PeekMessageA(&msg, hwnd_, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  // WM_USER and WM_USER + 9 are still queued but lie outside the range; the thread message fits
  // and carries no window.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 2, WM_USER + 5, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
  EXPECT_EQ(msg.hwnd, nullptr);
  // A window of -1 selects thread messages only. The single one has been taken, so the window
  // messages still waiting do not count.
  EXPECT_FALSE(
      PeekMessageA(&msg, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, PM_REMOVE));
  PostQuitMessage(0);
  // Neither the window nor the range fits a quit. If filters held it back, this call would wait
  // forever.
  EXPECT_EQ(GetMessageA(&msg, hwnd_, WM_USER + 100, WM_USER + 200), FALSE);
}

TEST_F(Messages, RangeIncludesBothBoundsForPeekAndGet) {
  PostMessageA(hwnd_, WM_USER + 6, 0, 0);
  PostMessageA(hwnd_, WM_USER + 5, 0, 0);
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 2, WM_USER + 5, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5)) << "the one above the range is passed";
  PostMessageA(hwnd_, WM_USER + 5, 0, 0);
  // Equal bounds select a single message, so WM_USER + 6, which is older, is passed over again.
  ASSERT_EQ(GetMessageA(&msg, nullptr, WM_USER + 5, WM_USER + 5), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
  ASSERT_EQ(GetMessageA(&msg, nullptr, WM_USER + 2, WM_USER + 6), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 6));
}

TEST_F(Messages, DispatchCallsTheProcedureAndDropsMessagesOfDestroyedWindows) {
  HWND doomed = Make("KorvelMessages");
  PostMessageA(hwnd_, WM_USER + 1, 0, 0);
  PostMessageA(doomed, WM_USER + 2, 0, 0);
  PostMessageA(hwnd_, WM_USER + 3, 0, 0);
  // The message for this window is already queued, so it must be dropped later without reaching
  // dispatchLog.
  DestroyWindow(doomed);
  MSG msg{};
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  EXPECT_EQ(dispatched, (std::vector<UINT>{WM_USER + 1, WM_USER + 3}));
}

TEST_F(Messages, PostFromAnotherThreadWakesAWaitingGetMessage) {
  std::thread poster([hwnd = hwnd_] {
    // Gives the main thread time to start waiting; if the post comes first, the test still passes.
    Sleep(50);
    PostMessageA(hwnd, WM_USER + 7, 0, 0);
  });
  MSG msg{};
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 7));
  poster.join();
}

TEST_F(Messages, EachThreadHasItsOwnQueue) {
  std::atomic<DWORD> workerId{0};
  std::atomic<bool> ready{false};
  std::vector<UINT> received;
  std::thread worker([&] {
    MSG msg{};
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
    workerId = GetCurrentThreadId();
    // Set after the id, so the main thread never posts to an id of 0.
    ready = true;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) received.push_back(msg.message);
  });
  while (!ready) Sleep(1);
  // Posted from here to a window of this thread, so it must land in this queue and not in that of
  // the worker.
  PostMessageA(hwnd_, WM_USER, 0, 0);
  ASSERT_TRUE(PostThreadMessageA(workerId, WM_USER + 1, 0, 0));
  // Makes GetMessage return 0 in the worker, which ends its loop; without it the join would hang.
  ASSERT_TRUE(PostThreadMessageA(workerId, WM_QUIT, 0, 0));
  worker.join();
  EXPECT_EQ(received, (std::vector<UINT>{WM_USER + 1}));
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  EXPECT_FALSE(PostThreadMessageA(workerId, WM_USER, 0, 0));  // the thread has ended
}

// A toolkit stand-in: its wait ends when woken; wakes that come before the
// wait are kept, as a real toolkit's are.
struct FakeToolkit {
  std::mutex mutex;
  std::condition_variable woken;
  // Remembers a wake that comes while nobody waits; the notification alone would be lost.
  bool wakePending = false;
  int blockingPumps = 0;
  int pendingPumps = 0;
  std::atomic<int> wakes{0};
};

// The pointer each function receives is the context given to KorvelSetMessagePump, here a
// FakeToolkit.
KorvelMessagePump fakePump() {
  KorvelMessagePump pump{};
  pump.pump = [](void* c, BOOL mayBlock) {
    auto* t = static_cast<FakeToolkit*>(c);
    std::unique_lock lock(t->mutex);
    if (!mayBlock) {
      ++t->pendingPumps;
      return;
    }
    ++t->blockingPumps;
    // The flag is tested before sleeping and after each wakeup, so an early wake returns at once
    // and a spurious one goes back to waiting.
    t->woken.wait(lock, [&] { return t->wakePending; });
    t->wakePending = false;
  };
  pump.wake = [](void* c) {
    auto* t = static_cast<FakeToolkit*>(c);
    ++t->wakes;
    std::lock_guard lock(t->mutex);
    t->wakePending = true;
    t->woken.notify_all();
  };
  return pump;
}

TEST_F(Messages, WaitingGetMessageRunsThePumpAndPostWakesIt) {
  FakeToolkit toolkit;
  const KorvelMessagePump pump = fakePump();
  KorvelSetMessagePump(&pump, &toolkit);
  std::thread poster([hwnd = hwnd_] {
    Sleep(50);
    PostMessageA(hwnd, WM_USER + 4, 0, 0);
  });
  MSG msg{};
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 4));
  // Joined before the pump is removed, so that no wake from this post can come after the removal.
  poster.join();
  KorvelSetMessagePump(nullptr, nullptr);
  EXPECT_GE(toolkit.blockingPumps, 1);
  EXPECT_GE(toolkit.wakes.load(), 1);
  PostMessageA(hwnd_, WM_USER, 0, 0);
  EXPECT_EQ(toolkit.wakes.load(), 1);  // removed pumps are not woken
}

TEST_F(Messages, ProcessingPendingMessagesPumpsOnceAndKeepsTheQuit) {
  FakeToolkit toolkit;
  const KorvelMessagePump pump = fakePump();
  KorvelSetMessagePump(&pump, &toolkit);
  PostMessageA(hwnd_, WM_USER + 1, 0, 0);
  PostMessageA(hwnd_, WM_USER + 2, 0, 0);
  PostQuitMessage(0);
  KorvelProcessPendingMessages();
  KorvelSetMessagePump(nullptr, nullptr);
  // One pass that may not block; a blocking pass would hang here, since nothing would wake it.
  EXPECT_EQ(toolkit.pendingPumps, 1);
  EXPECT_EQ(toolkit.blockingPumps, 0);
  EXPECT_EQ(dispatched, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  MSG msg{};
  // The pending work was dispatched, but the quit is left for the outer loop to see.
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
}

TEST_F(Messages, GetMessageWithoutARecordIsAnError) {
  // -1 is not zero, so a loop that only tests for nonzero would run on after this error; the
  // worker loop above compares with > 0.
  EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
}

}  // namespace
