// Opening and closing the manager. The standard Linux manager is asked for
// TWAIN 2; when it answers with DF_DSM2 its memory functions are taken, since
// its sources take every handle for a pointer.
#include "twain/acquisition/message_queue.h"
#include "twain/connection/connection.h"
#include "twain/connection/held_session.h"
#include "twain/connection/trace_log.h"
#include "twain/protocol/twain2_protocol.h"

namespace {

// The TWAIN 2 road, when the manager offers it with all its entry points.
void TakeEntryPoints(TGrec& grec, const char* routine) {
  grec.twain2 = false;
  grec.Memory = {};
  if ((grec.AppId.SupportedGroups & twain::DF_DSM2) == 0) return;
  twain::TW_ENTRYPOINT points{};
  points.Size = sizeof points;
  if (!KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_ENTRYPOINT, twain::MSG_GET, &points)) {
    KVTW_Log(routine, "No entry points: the manager is used as a TWAIN 1.x one");
    return;
  }
  grec.Memory = korvel::gmem::TBlockMemory(points);
  grec.twain2 = grec.Memory.IsManagers();
  if (!grec.twain2)
    KVTW_Log(routine, "Incomplete entry points: the manager is used as a TWAIN 1.x one");
}

}  // namespace

bool KVTW_OpenSourceManager(TGrec& grec, HWND parent) {
  static const char* const kRoutine = "KVTW_OpenSourceManager";
  KVTW_Log(kRoutine, "begin");
  if (korvel::engine::TakeHeldManager(grec)) {
    KVTW_Log(kRoutine, "Kept open");
    return true;
  }
  grec.hwndSM = parent;
  if (grec.standardManager) grec.AppId.SupportedGroups |= twain::DF_APP2;
  if (KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_PARENT, twain::MSG_OPENDSM, &grec.hwndSM)) {
    grec.nState = 3;
    TakeEntryPoints(grec, kRoutine);
  }
  KVTW_LogResult(kRoutine, grec.nState > 2);
  return grec.nState > 2;
}

bool KVTW_CloseSourceManager(TGrec& grec, HWND parent) {
  static const char* const kRoutine = "KVTW_CloseSourceManager";
  KVTW_Log(kRoutine, "begin");
  KVTW_EmptyMessageQueue(grec);
  if (korvel::engine::KeepManager(grec)) {
    KVTW_Log(kRoutine, "Kept open, for the next operation");
    return true;
  }
  grec.rc = twain::TWRC_SUCCESS;
  HWND window = parent;
  if (KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_PARENT, twain::MSG_CLOSEDSM, &window)) {
    grec.nState = 2;
    grec.twain2 = false;
    grec.Memory = {};
  }
  KVTW_LogResult(kRoutine, grec.nState < 3);
  return grec.nState < 3;
}
