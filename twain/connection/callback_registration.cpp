// The engine's callback on the TWAIN 2 road, sent to the manager directly:
// the trace of a session stays the one of a manager that posts messages.
#include "twain/connection/connection.h"
#include "twain/connection/fp_guard.h"
#include "twain/connection/trace_log.h"
#include "twain/protocol/twain2_protocol.h"

void KVTW_RegisterCallback(TGrec& grec) {
  if (!grec.twain2 || grec.DSM_Entry == nullptr) return;
  twain::TW_CALLBACK callback{};
  callback.CallBackProc =
      reinterpret_cast<twain::TW_MEMREF>(&korvel::engine::TNoticeMailbox::Callback);
  callback.RefCon = grec.Notices.Open(grec.hwndSM, grec.SourceId.Id);
  twain::TW_UINT16 rc = twain::TWRC_FAILURE;
  try {
    const TKVFPExceptionsDisabler fpGuard;
    rc = grec.DSM_Entry(&grec.AppId, &grec.SourceId, twain::DG_CONTROL, twain::DAT_CALLBACK,
                        twain::MSG_REGISTER_CALLBACK, &callback);
  } catch (...) {
    // A faulting manager counts as a refusal.
  }
  if (rc == twain::TWRC_SUCCESS) return;
  grec.Notices.Close();
  KVTW_Log("KVTW_RegisterCallback", "The manager refused the callback: no notice will come");
}
