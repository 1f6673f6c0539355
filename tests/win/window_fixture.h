// Windows made by a test are destroyed after it, so tests stay apart.
#ifndef KORVEL_TESTS_WIN_WINDOW_FIXTURE_H
#define KORVEL_TESTS_WIN_WINDOW_FIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "win/window.h"

// A derived fixture with its own TearDown has to call this one, or its windows stay alive.
class WindowFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    // Newest first, so owned windows and children go before their owners. Windows that a test
    // already destroyed are skipped.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      if (IsWindow(*it)) DestroyWindow(*it);
    }
    SetActiveWindow(nullptr);
  }

  // The rectangle gives edges, not sizes: the default is 100 wide and 50 high.
  HWND Make(LPCSTR className, DWORD style = WS_POPUP, HWND parent = nullptr,
            RECT rect = {10, 20, 110, 70}) {
    HWND hwnd =
        CreateWindowExA(0, className, "title", style, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
    if (hwnd != nullptr) made_.push_back(hwnd);
    return hwnd;
  }

 private:
  std::vector<HWND> made_;
};

#endif
