/*
 * Moves an open manager and source between an operation's record and the shared held session, so
 * that the next operation can skip opening them. Taking goes upwards, manager (state 2 to 3)
 * before source (3 to 4); keeping goes downwards, source before manager. Each step checks the
 * record's state and returns false without touching the record when it does not apply, which
 * leaves the real opening or closing to the caller.
 */
#include "twain/connection/held_session.h"

#include <algorithm>

#include "twain/connection/connection.h"
#include "twain/source_list/source_ops.h"
#include "twain/source_list/source_selection.h"

namespace korvel::engine {

bool TakeHeldManager(TGrec& grec) {
  const TKVHeldSession& held = grec.PTwainShared->held;
  if (held.nState < 3 || grec.nState != 2) return false;
  grec.AppId = held.AppId;
  grec.hwndSM = held.hwndSM;
  grec.twain2 = held.twain2;
  grec.Memory = held.Memory;
  grec.nState = 3;
  return true;
}

bool KeepManager(TGrec& grec) {
  TKVHeldSession& held = grec.PTwainShared->held;
  if (!held.keepOpen || grec.nState != 3) return false;
  held.AppId = grec.AppId;
  held.hwndSM = grec.hwndSM;
  held.twain2 = grec.twain2;
  held.Memory = grec.Memory;
  // A source this operation did not take stays open as well.
  held.nState = std::max(held.nState, 3);
  grec.nState = 2;
  grec.twain2 = false;
  grec.Memory = {};
  return true;
}

bool TakeHeldSource(TGrec& grec, const std::string& name) {
  TKVHeldSession& held = grec.PTwainShared->held;
  if (held.nState < 4 || grec.nState != 3) return false;
  // The held entry is not cleared on taking, so it still describes the source while the operation
  // uses it.
  if (name.empty() || korvel::twain_names::ProductName(held.SourceId) == name) {
    grec.SourceId = held.SourceId;
    grec.Notices = held.Notices;
    grec.nState = 4;
    return true;
  }
  // The held source is closed through this record, which has the manager open at state 3. The
  // result is not looked at: the held session drops to 3 either way.
  KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_IDENTITY, twain::MSG_CLOSEDS, &held.SourceId);
  held.Notices.Close();
  held.SourceId = {};
  held.nState = 3;
  return false;
}

bool KeepSource(TGrec& grec) {
  TKVHeldSession& held = grec.PTwainShared->held;
  if (!held.keepOpen || grec.nState != 4) return false;
  held.SourceId = grec.SourceId;
  held.Notices = grec.Notices;
  held.nState = 4;
  grec.Notices = {};
  grec.nState = 3;
  return true;
}

bool SessionHeld(const TKVTwainShared& shared) { return shared.held.nState >= 3; }

void CloseHeldSession(TGrec& grec) {
  TKVHeldSession& held = grec.PTwainShared->held;
  if (held.nState < 3 || grec.DSM_Entry == nullptr) return;
  // Saved because the reset below also clears keepOpen, which is what makes KeepSource and
  // KeepManager refuse; it is restored once the closing is over.
  const bool keepOpen = held.keepOpen;
  // TakeHeldManager accepts only a record at state 2.
  grec.nState = 2;
  TakeHeldManager(grec);
  TakeHeldSource(grec, {});
  // Emptied first, so that the closing steps close for real.
  held = TKVHeldSession{};
  KVTW_CloseSource(grec);
  KVTW_CloseSourceManager(grec, grec.hwndSM);
  held.keepOpen = keepOpen;
}

}  // namespace korvel::engine
