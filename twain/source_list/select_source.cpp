// The manager's own source-selection dialog.
#include "rtl/exceptions.h"
#include "twain/connection/connection.h"
#include "twain/connection/global_settings.h"
#include "twain/connection/operation_guard.h"
#include "twain/source_list/source_selection.h"

namespace {

// The choice made in an open manager; the name is what the record holds
// afterwards, also after a cancel.
bool AskUser(TGrec& grec, std::string& name, bool release) {
  twain::TW_IDENTITY identity{};
  // The default source goes into the record first, so MSG_USERSELECT starts from it; its result is
  // not needed, since the user's choice decides what is returned.
  KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_IDENTITY, twain::MSG_GETDEFAULT, &identity);
  const bool chosen =
      KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_IDENTITY, twain::MSG_USERSELECT, &identity);
  name = korvel::twain_names::ProductName(identity);
  KVTW_CloseSourceManager(grec, grec.proxyWnd);
  KVTW_UnloadSourceManager(grec, release);
  return chosen;
}

}  // namespace

bool KVTW_SelectSource(std::string& name, PKVTwainShared twainShared, HWND callingWnd, bool raise) {
  // Checked before the guard is built, so a call made during another operation leaves name as it
  // was.
  if (korvel::engine::InsideTwain()) return false;
  TGrec grec;
  const korvel::engine::TOperationGuard guard(grec);
  KVTW_InitGrec(grec);
  grec.callingWnd = callingWnd;
  grec.PTwainShared = twainShared;
  const bool ownProxy =
      KVGlobalSettings().TwainCompatibilityOptions().Contains(kvtcModelessSelectSource);
  // Without the option the caller's own window serves as proxyWnd. The later comparisons with
  // callingWnd tell the two cases apart, so that the caller's window is not destroyed.
  grec.proxyWnd = ownProxy ? CreateProxyWindow(grec) : callingWnd;

  bool chosen = false;
  if (KVTW_LoadSourceManager(grec)) {
    if (!KVTW_OpenSourceManager(grec, grec.proxyWnd)) {
      if (grec.proxyWnd != callingWnd) DestroyProxyWindow(grec, guard.Release());
      // Only a failed open can raise; a failed load skips this block and ends in a plain false.
      if (raise) throw EKVException("Twain device not found!");
      return false;
    }
    chosen = AskUser(grec, name, guard.Release());
  }
  if (grec.proxyWnd != callingWnd) DestroyProxyWindow(grec, guard.Release());
  return chosen;
}
