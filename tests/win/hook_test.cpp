/*
 * Drives CBT hooks through ordinary window calls and compares what the hook procedures noted with
 * what the calls did. Both procedures write to the shared state, through which a test also tells
 * firstHook to move the window, remove itself or refuse the event. SetUp resets that state, so a
 * test sets its switches and the hook handle afterwards. TearDown removes the hooks before the
 * windows go, so a refusing hook cannot interfere with the cleanup.
 */
#include "win/hook.h"

#include <gtest/gtest.h>

#include <vector>

#include "window_fixture.h"

namespace {

// What the hooks saw; they run on this thread only.
struct HookState {
  std::vector<int> codes;
  HWND activeAtNotice = nullptr;
  HWND previousInNotice = nullptr;
  HHOOK self = nullptr;
  // Nonzero replaces the answer of the chain and so refuses the event; zero lets the answer of the
  // next hook through.
  LRESULT result = 0;
  bool moveOnActivate = false;
  bool unhookItself = false;
  std::vector<char> order;
};
HookState state;

LRESULT firstHook(int code, WPARAM wParam, LPARAM lParam) {
  state.codes.push_back(code);
  state.order.push_back('A');
  // For this code wParam is the window about to become active and lParam points to a
  // CBTACTIVATESTRUCT.
  if (code == HCBT_ACTIVATE && lParam != 0) {
    state.activeAtNotice = GetActiveWindow();
    state.previousInNotice = reinterpret_cast<const CBTACTIVATESTRUCT*>(lParam)->hWndActive;
    if (state.moveOnActivate) {
      SetWindowPos(reinterpret_cast<HWND>(wParam), nullptr, 300, 400, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  const HHOOK self = state.self;
  // Unhooking comes before passing on, so CallNextHookEx gets a handle that is already removed and
  // must still find the older hook.
  if (state.unhookItself) UnhookWindowsHookEx(self);
  const LRESULT next = CallNextHookEx(self, code, wParam, lParam);
  return state.result != 0 ? state.result : next;
}

LRESULT olderHook(int code, WPARAM wParam, LPARAM lParam) {
  state.order.push_back('B');
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

class Hooks : public WindowFixture {
 protected:
  void SetUp() override { state = HookState{}; }
  void TearDown() override {
    // A hook that removed itself is still in the list; unhooking it again just returns FALSE.
    for (HHOOK hook : hooks_) UnhookWindowsHookEx(hook);
    WindowFixture::TearDown();
  }
  HHOOK Hook(HOOKPROC proc) {
    HHOOK hook = SetWindowsHookExA(WH_CBT, proc, nullptr, GetCurrentThreadId());
    hooks_.push_back(hook);
    return hook;
  }

 private:
  std::vector<HHOOK> hooks_;
};

TEST_F(Hooks, ActivationHookFiresBeforeActivationAndCanMoveTheWindow) {
  HWND before = Make("STATIC");
  HWND dialog = Make("STATIC", WS_POPUP | WS_DLGFRAME, nullptr, {0, 0, 200, 100});
  SetActiveWindow(before);
  state.self = Hook(firstHook);
  state.moveOnActivate = true;
  EXPECT_EQ(SetActiveWindow(dialog), before);
  ASSERT_FALSE(state.codes.empty());
  EXPECT_EQ(state.codes.back(), HCBT_ACTIVATE);
  EXPECT_EQ(state.activeAtNotice, before);
  EXPECT_EQ(state.previousInNotice, before);
  EXPECT_EQ(GetActiveWindow(), dialog);
  RECT rect{};
  GetWindowRect(dialog, &rect);
  EXPECT_EQ(rect.left, 300);
  EXPECT_EQ(rect.top, 400);
  // SWP_NOSIZE keeps the width of 200 while the hook moves the left edge to 300, so the right edge
  // is 300 + 200 = 500.
  EXPECT_EQ(rect.right, 500);
}

TEST_F(Hooks, NonzeroResultPreventsTheActivation) {
  HWND before = Make("STATIC");
  HWND other = Make("STATIC");
  SetActiveWindow(before);
  state.self = Hook(firstHook);
  state.result = 1;
  EXPECT_EQ(SetActiveWindow(other), nullptr);
  EXPECT_EQ(GetActiveWindow(), before);
}

TEST_F(Hooks, ShowingAWindowRaisesTheActivationNotice) {
  HWND dialog = Make("STATIC");
  state.self = Hook(firstHook);
  ShowWindow(dialog, SW_SHOWNORMAL);
  // The window was made before the hook was set, so no creation code comes first.
  EXPECT_EQ(state.codes, std::vector<int>{HCBT_ACTIVATE});
}

TEST_F(Hooks, CreationAndDestructionAreNoticed) {
  state.self = Hook(firstHook);
  HWND hwnd = Make("STATIC");
  DestroyWindow(hwnd);
  EXPECT_EQ(state.codes, (std::vector<int>{HCBT_CREATEWND, HCBT_DESTROYWND}));
  state.result = 1;
  EXPECT_EQ(Make("STATIC"), nullptr);
}

TEST_F(Hooks, NewestHookRunsFirstAndPassesOnEvenAfterUnhookingItself) {
  Hook(olderHook);
  state.self = Hook(firstHook);
  state.unhookItself = true;
  HWND hwnd = Make("STATIC");
  SetActiveWindow(hwnd);
  // Creating the window runs A, which removes itself, and then B; the activation afterwards finds
  // only B.
  EXPECT_EQ(state.order, (std::vector<char>{'A', 'B', 'B'}));
}

TEST_F(Hooks, HookOfAnotherThreadIsNotCalled) {
  // Not made through Hook, so TearDown does not know this handle and the test has to remove it
  // itself.
  HHOOK foreign = SetWindowsHookExA(WH_CBT, firstHook, nullptr, GetCurrentThreadId() + 1);
  ASSERT_NE(foreign, nullptr);
  SetActiveWindow(Make("STATIC"));
  EXPECT_TRUE(state.codes.empty());
  EXPECT_TRUE(UnhookWindowsHookEx(foreign));
  EXPECT_FALSE(UnhookWindowsHookEx(foreign));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE));
}

TEST_F(Hooks, OnlyCbtHooksAreKnown) {
  EXPECT_EQ(SetWindowsHookExA(2, firstHook, nullptr, GetCurrentThreadId()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_FILTER));
}

}  // namespace
