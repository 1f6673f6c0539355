/*
 * Steps a record down from the transfer states: ending the current transfer leads from 7 to 6 or
 * 5, and a reset leads from 6 to 5. A refused request leaves the state as it is, so the abort then
 * reports false.
 */
#include "twain/transfers/abort_transfers.h"

#include "twain/acquisition/message_queue.h"
#include "twain/connection/connection.h"
#include "twain/connection/trace_log.h"

namespace korvel::engine {

void EndTransfer(TGrec& grec) {
  if (grec.nState != 7) return;
  if (KVTW_DS(grec, twain::DG_CONTROL, twain::DAT_PENDINGXFERS, twain::MSG_ENDXFER,
              &grec.pendingXfers)) {
    // Count is read after the source has answered: 2 gives state 6, 0 gives state 5.
    grec.nState = grec.pendingXfers.Count != 0 ? 6 : 5;
  }
}

}  // namespace korvel::engine

bool KVTW_AbortAllPendingXfers(TGrec& grec) {
  static const char* const kRoutine = "KVTW_AbortAllPendingXfers";
  KVTW_Log(kRoutine, "begin");
  grec.breakModalLoop = true;
  korvel::engine::EndTransfer(grec);
  if (grec.nState == 6 && KVTW_DS(grec, twain::DG_CONTROL, twain::DAT_PENDINGXFERS,
                                  twain::MSG_RESET, &grec.pendingXfers)) {
    grec.nState = 5;
  }
  KVTW_EmptyMessageQueue(grec);
  KVTW_LogResult(kRoutine, grec.nState < 6);
  return grec.nState < 6;
}
