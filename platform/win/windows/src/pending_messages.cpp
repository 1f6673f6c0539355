#include "message_pump.h"

// Only what is queued now: a marker posted behind it ends the round, so
// handlers that post again wait for the next one. A quit stays for the
// thread's own loop, since Windows hands it out only once nothing is posted.
void KorvelProcessPendingMessages(void) {
  static const UINT kEndOfRound = RegisterWindowMessageA("KorvelPendingMessagesEnd");
  if (kEndOfRound == 0 || !PostThreadMessageA(GetCurrentThreadId(), kEndOfRound, 0, 0)) return;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == kEndOfRound && msg.hwnd == nullptr) return;
    // The pump timer comes again once the thread's loop waits.
    if (korvel::win::IsPumpTimer(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}
