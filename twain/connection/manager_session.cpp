// Opening and closing the manager.
#include "twain/acquisition/message_queue.h"
#include "twain/connection/connection.h"
#include "twain/connection/trace_log.h"

bool KVTW_OpenSourceManager(TGrec& grec, HWND parent) {
  static const char* const kRoutine = "KVTW_OpenSourceManager";
  KVTW_Log(kRoutine, "begin");
  // Stored first because the manager is handed the address of this field, which outlives the call,
  // unlike the parameter.
  grec.hwndSM = parent;
  if (KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_PARENT, twain::MSG_OPENDSM, &grec.hwndSM)) {
    grec.nState = 3;
  }
  // Success is read from the state, which a failed call leaves unchanged: a record in state 2
  // stays there and the result is false.
  KVTW_LogResult(kRoutine, grec.nState > 2);
  return grec.nState > 2;
}

bool KVTW_CloseSourceManager(TGrec& grec, HWND parent) {
  static const char* const kRoutine = "KVTW_CloseSourceManager";
  KVTW_Log(kRoutine, "begin");
  KVTW_EmptyMessageQueue(grec);
  grec.rc = twain::TWRC_SUCCESS;
  // A local copy gives the call an address to take and leaves hwndSM as it was set at opening.
  HWND window = parent;
  if (KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_PARENT, twain::MSG_CLOSEDSM, &window)) {
    grec.nState = 2;
  }
  KVTW_LogResult(kRoutine, grec.nState < 3);
  return grec.nState < 3;
}
