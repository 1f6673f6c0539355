/*
 * A record per thread ties a caller's pump to a thread timer: setting a pump starts the timer,
 * each tick calls the pump with its context, and setting null kills the timer.
 */
#include "message_pump.h"

namespace korvel::win {
namespace {

struct ThreadPump {
  const KorvelMessagePump* pump = nullptr;
  void* context = nullptr;
  UINT_PTR timer = 0;
};

thread_local ThreadPump tPump;

void CALLBACK OnPumpTimer(HWND, UINT, UINT_PTR, DWORD) {
  // The pump may remove or replace itself while it runs.
  const ThreadPump current = tPump;
  if (current.pump != nullptr && current.pump->pump != nullptr) {
    current.pump->pump(current.context, TRUE);
  }
}

}  // namespace

bool IsPumpTimer(const MSG& msg) {
  return msg.message == WM_TIMER && msg.hwnd == nullptr && tPump.timer != 0 &&
         msg.wParam == tPump.timer;
}

}  // namespace korvel::win

void KorvelSetMessagePump(const KorvelMessagePump* pump, void* context) {
  using korvel::win::tPump;
  if (pump == nullptr) {
    if (tPump.timer != 0) KillTimer(nullptr, tPump.timer);
    tPump = {};
    return;
  }
  tPump.pump = pump;
  tPump.context = context;
  // A replacement pump keeps the running timer; a failed SetTimer leaves 0, so the next call tries
  // again.
  if (tPump.timer == 0)
    tPump.timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &korvel::win::OnPumpTimer);
}
