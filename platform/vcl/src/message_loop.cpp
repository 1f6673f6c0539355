#include "message_loop.h"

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

void WakeMessageLoop() { PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0); }

}  // namespace vcl
