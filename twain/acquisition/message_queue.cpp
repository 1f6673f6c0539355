/*
 * Drains the thread's queue without waiting, since PeekMessageA returns at once when nothing is
 * queued. Handling a message can lower grec.nState, so the state is tested again for each one.
 */
#include "twain/acquisition/message_queue.h"

#include "twain/acquisition/message_hook.h"
#include "twain/connection/fp_guard.h"
#include "twain/connection/trace_log.h"
#include "win/message.h"
#include "win/tick.h"
#include "win/window.h"

namespace {

constexpr DWORD kPumpLimitMs = 2000;

}  // namespace

void KVTW_EmptyMessageQueue(TGrec& grec) {
  static const char* const kRoutine = "KVTW_EmptyMessageQueue";
  KVTW_Log(kRoutine, "begin");
  const TKVFPExceptionsDisabler fpGuard;
  const DWORD start = GetTickCount();
  MSG msg{};
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A quit request taken off the queue is put back, whatever else happens.
    if (msg.message == WM_QUIT) {
      // The loop must end here, as the next peek would fetch the reposted quit again.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (GetTickCount() - start >= kPumpLimitMs || grec.nState <= 3) break;
    if (!KVTW_MessageHook(grec, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  KVTW_Log(kRoutine, "end");
}
