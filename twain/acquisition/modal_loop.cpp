/*
 * Blocks in GetMessageA and routes each message through KVTW_MessageHook, whose handling changes
 * the record's state and flags; the loop condition reads them again before the next wait.
 */
#include "twain/acquisition/modal_loop.h"

#include <cstdio>

#include "twain/acquisition/message_hook.h"
#include "twain/connection/fp_guard.h"
#include "twain/connection/global_settings.h"
#include "twain/connection/trace_log.h"
#include "win/message.h"
#include "win/tick.h"

namespace {

constexpr const char* kRoutine = "KVTW_ModalEventLoop";

// A limit of 0 switches the time-out off. The start tick is set when the loop begins and again
// after each handled transfer, so time spent on earlier images does not count.
bool TimedOut(const TGrec& grec) {
  const auto limit = static_cast<uint32_t>(KVGlobalSettings().TwainLoopTimeOut());
  // Unsigned difference: the wrap of the tick counter does not matter.
  return limit != 0 && GetTickCount() - grec.loopTimeOutStart >= limit;
}

void Dispatch(const MSG& msg) {
  try {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  } catch (...) {
    // A fault of an application window must not end the scan.
  }
}

}  // namespace

void KVTW_ModalEventLoop(TGrec& grec) {
  KVTW_Log(kRoutine, "begin");
  const TKVFPExceptionsDisabler fpGuard;
  grec.loopTimeOutStart = GetTickCount();
  grec.breakModalLoop = false;
  while (grec.nState >= 5 && !grec.transferDone && !grec.breakModalLoop) {
    MSG msg{};
    // GetMessageA gives 0 for WM_QUIT and -1 for an error; both end the loop.
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) break;
    if (TimedOut(grec)) break;
    char text[32];
    std::snprintf(text, sizeof text, "Event.msg=$%.4x", static_cast<unsigned>(msg.message));
    KVTW_Log(kRoutine, text);
    if (!KVTW_MessageHook(grec, &msg)) Dispatch(msg);
  }
  grec.breakModalLoop = false;
  KVTW_Log(kRoutine, "end");
}
