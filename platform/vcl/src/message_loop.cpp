/*
 * Message loop pieces shared by the application's main loop and modal windows, with errors from
 * window procedures caught per message so that the loop goes on.
 */
#include "message_loop.h"

#include "vcl/application.h"
#include "vcl/dispatch.h"
#include "win/window.h"

namespace vcl {

void DispatchOne(const MSG& msg) {
  TranslateMessage(&msg);
  DispatchEvent(nullptr, [&msg] { DispatchMessageA(&msg); });
}

bool RunMessageLoopUntil(const std::function<bool()>& done) {
  MSG msg{};
  while (!done()) {
    // Terminate's quit may have been taken by a loop of the engine.
    if (Application != nullptr && Application->Terminated()) return false;
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    if (got < 0) return false;
    DispatchOne(msg);
  }
  return true;
}

// The empty message has no window; it only makes GetMessageA return.
void WakeMessageLoop() { PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0); }

}  // namespace vcl
