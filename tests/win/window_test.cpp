/*
 * Checks window records from creation to destruction: classes, ownership, visibility, activation,
 * focus, position, enumeration and the link to a toolkit backend. Windows that use recordingProc
 * append their messages to one global list, which SetUp clears and the tests search. Many calls
 * return the previous state, so the steps of a test build on each other and their order matters.
 * Changes travel in two directions: window calls update the record and tell the backend, while the
 * KorvelNotify functions update the record alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "win/message.h"
#include "window_fixture.h"

namespace {

// What a window procedure saw, in order.
std::vector<std::pair<HWND, UINT>> seen;

LRESULT recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Noted before the default handling, so messages sent from inside it come later in the list.
  seen.emplace_back(hwnd, msg);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT refusingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Answering WM_CREATE with -1 is how a procedure refuses its window.
  return msg == WM_CREATE ? -1 : DefWindowProcA(hwnd, msg, wParam, lParam);
}

class Windows : public WindowFixture {
 protected:
  void SetUp() override {
    seen.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = "KorvelRecording";
    // The result is ignored: the class usually remains from an earlier test, and after the test
    // that unregisters it this call brings it back.
    RegisterClassA(&wc);
  }

  bool Saw(HWND hwnd, UINT msg) const {
    for (const auto& entry : seen) {
      if (entry.first == hwnd && entry.second == msg) return true;
    }
    return false;
  }
};

std::string textOf(HWND hwnd) {
  char buf[64];
  const int length = GetWindowTextA(hwnd, buf, sizeof buf);
  // The returned length leaves out the terminator. The buffer holds at most 63 characters of text.
  return std::string(buf, length);
}

TEST_F(Windows, StaticWindowIsARecordWithItsFields) {
  HWND hwnd =
      CreateWindowExA(0, "static", "Acquire Proxy", WS_POPUPWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(textOf(hwnd), "Acquire Proxy");
  char name[16];
  // The class was named in lower case above; the lookup ignores case and the registered spelling
  // comes back, 6 characters without the terminator.
  EXPECT_EQ(GetClassNameA(hwnd, name, sizeof name), 6);
  EXPECT_STREQ(name, "STATIC");
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE)), WS_POPUPWINDOW);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_TRUE(IsWindowEnabled(hwnd));
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), GetCurrentThreadId());
  EXPECT_TRUE(SetWindowTextA(hwnd, "renamed"));
  EXPECT_EQ(textOf(hwnd), "renamed");
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(Windows, UnknownClassIsRefused) {
  EXPECT_EQ(Make("NoSuchClass"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST_F(Windows, RegisteredClassGetsCreateAndDestroyThroughItsProcedure) {
  HWND hwnd = Make("KorvelRecording");
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(Saw(hwnd, WM_CREATE));
  DestroyWindow(hwnd);
  ASSERT_GE(seen.size(), 2u);
  // WM_NCDESTROY must be the last message of a window, with WM_DESTROY right before it.
  EXPECT_EQ(seen[seen.size() - 2], std::make_pair(hwnd, static_cast<UINT>(WM_DESTROY)));
  EXPECT_EQ(seen.back(), std::make_pair(hwnd, static_cast<UINT>(WM_NCDESTROY)));
}

TEST_F(Windows, CreationRefusedByTheProcedureLeavesNoWindow) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = refusingProc;
  wc.lpszClassName = "KorvelRefusing";
  RegisterClassA(&wc);
  EXPECT_EQ(Make("KorvelRefusing"), nullptr);
  // The callback never stops the enumeration, so FALSE can only mean that the thread has no window
  // left.
  EXPECT_FALSE(EnumThreadWindows(
      GetCurrentThreadId(), [](HWND, LPARAM) { return TRUE; }, 0));
}

TEST_F(Windows, ClassCannotBeRegisteredTwiceNorUnregisteredWhileInUse) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = recordingProc;
  wc.lpszClassName = "KorvelRecording";
  // SetUp has already registered this name.
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  HWND hwnd = Make("KorvelRecording");
  EXPECT_FALSE(UnregisterClassA("KorvelRecording", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(hwnd);
  EXPECT_TRUE(UnregisterClassA("KorvelRecording", nullptr));
  // The built-in class cannot be removed, even while no window uses it.
  EXPECT_FALSE(UnregisterClassA("STATIC", nullptr));
}

TEST_F(Windows, DestroyingAnOwnerDestroysOwnedWindowsFirst) {
  HWND owner = Make("KorvelRecording", WS_OVERLAPPEDWINDOW);
  HWND owned = Make("KorvelRecording", WS_POPUP, owner);
  HWND child = Make("KorvelRecording", WS_CHILD, owner);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  EXPECT_EQ(GetParent(owned), owner);
  EXPECT_EQ(GetParent(child), owner);
  seen.clear();
  ASSERT_TRUE(DestroyWindow(owner));
  for (HWND hwnd : {owner, owned, child}) EXPECT_FALSE(IsWindow(hwnd));
  std::vector<std::pair<HWND, UINT>> destroys;
  for (const auto& entry : seen) {
    if (entry.second == WM_DESTROY) destroys.push_back(entry);
  }
  // The owned popup is destroyed completely before its owner starts, whereas a child hears of it
  // after its parent. So the order is owned, owner, child, although the owner was made first.
  const std::vector<std::pair<HWND, UINT>> expected{
      {owned, WM_DESTROY}, {owner, WM_DESTROY}, {child, WM_DESTROY}};
  EXPECT_EQ(destroys, expected);
}

TEST_F(Windows, EnableReturnsThePreviousDisabledState) {
  HWND hwnd = Make("KorvelRecording");
  // The result tells whether the window was disabled before, not whether the call worked; the four
  // calls give FALSE, TRUE, TRUE, FALSE.
  EXPECT_FALSE(EnableWindow(hwnd, FALSE));
  EXPECT_FALSE(IsWindowEnabled(hwnd));
  EXPECT_NE(GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_DISABLED, 0);
  EXPECT_TRUE(EnableWindow(hwnd, FALSE));
  EXPECT_TRUE(EnableWindow(hwnd, TRUE));
  EXPECT_TRUE(IsWindowEnabled(hwnd));
  EXPECT_FALSE(EnableWindow(hwnd, TRUE));
  EXPECT_TRUE(Saw(hwnd, WM_ENABLE));
}

TEST_F(Windows, ShowingActivatesATopLevelWindowUnlessAskedNot) {
  HWND first = Make("STATIC");
  HWND second = Make("STATIC");
  // ShowWindow returns whether the window was visible before, so FALSE is no failure here.
  EXPECT_FALSE(ShowWindow(first, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(first));
  EXPECT_EQ(GetActiveWindow(), first);
  EXPECT_FALSE(ShowWindow(second, SW_SHOWNA));
  EXPECT_EQ(GetActiveWindow(), first);
  EXPECT_TRUE(ShowWindow(first, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(first));
  // Hiding the active window leaves none active; the second window is visible but does not take
  // over.
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(Windows, ChildIsVisibleOnlyWithItsParent) {
  HWND parent = Make("STATIC", WS_POPUP);
  HWND child = Make("STATIC", WS_CHILD | WS_VISIBLE, parent);
  // The child has WS_VISIBLE, but a hidden parent hides it too. Showing the parent is enough to
  // reveal it.
  EXPECT_FALSE(IsWindowVisible(child));
  ShowWindow(parent, SW_SHOWNA);
  EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(Windows, ActiveWindowChangesAndIsToldBothWays) {
  HWND first = Make("KorvelRecording");
  HWND second = Make("KorvelRecording");
  EXPECT_EQ(SetActiveWindow(first), nullptr);
  EXPECT_EQ(SetActiveWindow(second), first);
  EXPECT_EQ(GetActiveWindow(), second);
  EXPECT_TRUE(Saw(first, WM_ACTIVATE));
  DestroyWindow(second);
  // Destroying the active window does not make the one before it active again.
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(Windows, FocusActivatesItsTopLevelWindowAndGoesWithTheWindow) {
  HWND form = Make("KorvelRecording");
  HWND edit = Make("STATIC", WS_CHILD, form);
  HWND other = Make("KorvelRecording");
  SetActiveWindow(other);
  // Null, because activating the other window gave it no focus. Focusing the child then activates
  // the form above it, while the focus stays on the child.
  EXPECT_EQ(SetFocus(edit), nullptr);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(GetActiveWindow(), form);
  EXPECT_EQ(SetFocus(other), edit);
  EXPECT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(SetFocus(nullptr), other);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetActiveWindow(), other) << "clearing the focus activates nothing";
  SetFocus(edit);
  DestroyWindow(form);
  // The child went with its form, so the focus must be cleared and not name a dead window.
  EXPECT_EQ(GetFocus(), nullptr);
}

// The focus belongs to a thread: only its own windows can take it.
TEST_F(Windows, FocusRefusesWindowsThatCannotTakeIt) {
  HWND form = Make("STATIC");
  HWND edit = Make("STATIC", WS_CHILD, form);
  HWND gone = Make("STATIC", WS_CHILD, form);
  DestroyWindow(gone);
  HWND messageOnly = Make("STATIC", WS_POPUP, HWND_MESSAGE);
  struct Case {
    const char* name;
    HWND target;
    bool fromOtherThread;
    DWORD error;
    // What GetFocus must give on the thread that made the attempt: null on the other thread, which
    // never had a focus.
    HWND focusThere;
  };
  const Case cases[] = {
      {"destroyed window", gone, false, ERROR_INVALID_WINDOW_HANDLE, edit},
      {"message-only window", messageOnly, false, ERROR_ACCESS_DENIED, edit},
      {"window of another thread", form, true, ERROR_ACCESS_DENIED, nullptr},
  };
  ASSERT_EQ(SetFocus(edit), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with a value other than the expected null, so the check fails if the attempt does not
    // run.
    HWND result = edit;
    DWORD error = 0;
    HWND focusThere = edit;
    auto attempt = [&] {
      result = SetFocus(c.target);
      // Read inside the attempt, because the last error belongs to the thread that made the call.
      error = GetLastError();
      focusThere = GetFocus();
    };
    if (c.fromOtherThread) {
      // Joined at once, so the results are complete before they are compared.
      std::thread(attempt).join();
    } else {
      attempt();
    }
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(focusThere, c.focusThere);
    // Whatever was refused, and on whichever thread, the focus of this thread stays where it was.
    EXPECT_EQ(GetFocus(), edit);
  }
}

TEST_F(Windows, PositionOfChildrenIsRelativeToTheParent) {
  HWND parent = Make("STATIC", WS_POPUP, nullptr, {100, 200, 500, 600});
  HWND child = Make("STATIC", WS_CHILD, parent, {10, 20, 30, 40});
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(child, &rect));
  // GetWindowRect gives screen coordinates: 100 + 10 = 110 across and 200 + 20 = 220 down.
  EXPECT_EQ(rect.left, 110);
  EXPECT_EQ(rect.top, 220);
  // SWP_NOSIZE makes the call ignore the zero size, so the width stays 400.
  ASSERT_TRUE(SetWindowPos(parent, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  ASSERT_TRUE(GetWindowRect(parent, &rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, 400);
  // SWP_NOMOVE makes the call ignore the position 5, 5, so the bottom is 0 + 60.
  ASSERT_TRUE(SetWindowPos(parent, nullptr, 5, 5, 50, 60, SWP_NOMOVE | SWP_NOZORDER));
  ASSERT_TRUE(GetWindowRect(parent, &rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.bottom, 60);
}

TEST_F(Windows, EnumerationGivesTopLevelWindowsOfTheThreadInCreationOrder) {
  HWND a = Make("STATIC", WS_POPUP);
  HWND child = Make("STATIC", WS_CHILD, a);
  HWND b = Make("STATIC", WS_OVERLAPPEDWINDOW);
  HWND hidden = Make("STATIC", WS_POPUP, HWND_MESSAGE);
  // An owned popup still counts as a top-level window, unlike the child and the message-only
  // window, so the list holds a, b and c.
  HWND c = Make("STATIC", WS_POPUP, a);
  ASSERT_NE(child, nullptr);
  ASSERT_NE(hidden, nullptr);
  std::vector<HWND> found;
  // The callback can capture nothing, so the address of the list travels through the LPARAM.
  EXPECT_TRUE(EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found)));
  EXPECT_EQ(found, (std::vector<HWND>{a, b, c}));
  found.clear();
  EXPECT_FALSE(EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
        // Stops after the first window, and this FALSE becomes the result of the enumeration.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found)));
  EXPECT_EQ(found.size(), 1u);
}

TEST_F(Windows, SubclassedProcedureReceivesMessages) {
  HWND hwnd = Make("STATIC");
  const LONG_PTR old =
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&recordingProc));
  // The old value is returned: windows of the built-in class have DefWindowProcA itself as their
  // procedure.
  EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(&DefWindowProcA));
  SendMessageA(hwnd, WM_USER + 5, 0, 0);
  EXPECT_TRUE(Saw(hwnd, WM_USER + 5));
  // The 0 is the previous user data, which has not been set before.
  EXPECT_EQ(SetWindowLongPtrA(hwnd, GWLP_USERDATA, 77), 0);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), 77);
}

TEST_F(Windows, DestroyedOrForeignHandleIsRefused) {
  HWND gone = Make("STATIC");
  DestroyWindow(gone);
  int local = 0;
  // The second handle is the address of a local variable; calls must refuse it just like the
  // handle of a destroyed window.
  for (HWND hwnd : {gone, reinterpret_cast<HWND>(&local)}) {
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(EnableWindow(hwnd, FALSE));
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(SetActiveWindow(hwnd), nullptr);
    RECT rect{};
    EXPECT_FALSE(GetWindowRect(hwnd, &rect));
  }
}

TEST_F(Windows, RegisteredMessagesAreSharedByName) {
  const UINT a = RegisterWindowMessageA("KorvelTestMessage");
  // Registered messages start at 0xC000, above the ranges for WM_USER and WM_APP, and their names
  // are compared without regard to case.
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageA("korveltestmessage"), a);
  EXPECT_NE(RegisterWindowMessageA("KorvelOtherMessage"), a);
}

// What the registry told the backend.
struct BackendLog {
  std::vector<std::string> calls;
  // Holds the rectangle of the latest move only.
  RECT lastRect{};
};

// The pointer each function receives is the context given when attaching, here a BackendLog.
KorvelWindowBackend loggingBackend() {
  KorvelWindowBackend backend{};
  backend.enable = [](void* c, BOOL on) {
    static_cast<BackendLog*>(c)->calls.push_back(on ? "enable" : "disable");
  };
  backend.show = [](void* c, BOOL on) {
    static_cast<BackendLog*>(c)->calls.push_back(on ? "show" : "hide");
  };
  backend.move = [](void* c, const RECT* r) {
    static_cast<BackendLog*>(c)->calls.push_back("move");
    static_cast<BackendLog*>(c)->lastRect = *r;
  };
  backend.activate = [](void* c) { static_cast<BackendLog*>(c)->calls.push_back("activate"); };
  backend.destroyed = [](void* c) { static_cast<BackendLog*>(c)->calls.push_back("destroyed"); };
  backend.focus = [](void* c) { static_cast<BackendLog*>(c)->calls.push_back("focus"); };
  return backend;
}

TEST_F(Windows, BackendFollowsEveryChangeOfTheRecord) {
  HWND hwnd = Make("STATIC");
  BackendLog log;
  const KorvelWindowBackend backend = loggingBackend();
  ASSERT_TRUE(KorvelAttachWindowBackend(hwnd, &backend, &log));
  EnableWindow(hwnd, FALSE);
  // Changes nothing, so the backend must not hear of it; the expected list has a single "disable".
  EnableWindow(hwnd, FALSE);
  EnableWindow(hwnd, TRUE);
  ShowWindow(hwnd, SW_SHOW);
  // SWP_NOACTIVATE and the already active window keep a second "activate" out of the list, both
  // here and for SetFocus below.
  SetWindowPos(hwnd, nullptr, 1, 2, 30, 40, SWP_NOZORDER | SWP_NOACTIVATE);
  SetFocus(hwnd);
  DestroyWindow(hwnd);
  const std::vector<std::string> expected{"disable", "enable", "show",     "activate",
                                          "move",    "focus",  "destroyed"};
  EXPECT_EQ(log.calls, expected);
  // Position and size are turned into edges for the backend: 1 + 30 = 31.
  EXPECT_EQ(log.lastRect.right, 31);
}

TEST_F(Windows, WidgetReportsUpdateTheRecordWithoutCallingTheBackend) {
  HWND hwnd = Make("STATIC");
  BackendLog log;
  const KorvelWindowBackend backend = loggingBackend();
  KorvelAttachWindowBackend(hwnd, &backend, &log);
  const RECT moved{5, 6, 105, 206};
  KorvelNotifyWindowRect(hwnd, &moved);
  KorvelNotifyWindowVisible(hwnd, TRUE);
  KorvelNotifyWindowEnabled(hwnd, FALSE);
  KorvelNotifyWindowActive(hwnd);
  KorvelNotifyWindowFocus(hwnd);
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  EXPECT_EQ(rect.bottom, 206);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_FALSE(IsWindowEnabled(hwnd));
  EXPECT_EQ(GetActiveWindow(), hwnd);
  EXPECT_EQ(GetFocus(), hwnd);
  // These reports come from the toolkit, so passing them back to it would only echo its own
  // change.
  EXPECT_TRUE(log.calls.empty());
  // Detaches while the log still exists; TearDown destroys the window later, when the log is gone.
  KorvelAttachWindowBackend(hwnd, nullptr, nullptr);
}

}  // namespace
