// Asking the manager which sources exist and which is its default, and
// releasing the shared manager resources.
#include <memory>

#include "twain/connection/connection.h"
#include "twain/connection/held_session.h"
#include "twain/connection/operation_guard.h"
#include "twain/source_list/source_ops.h"

namespace {

// Walks the manager's enumeration until a request fails. A record without a name is dropped, but
// the walk goes on past it.
void ReadSources(TGrec& grec, TKVSourceList& list) {
  auto record = std::make_unique<twain::TW_IDENTITY>();
  bool more =
      KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_IDENTITY, twain::MSG_GETFIRST, record.get());
  while (more) {
    if (record->ProductName[0] != '\0') list.push_back(std::move(record));
    // Each request gets a new record: the former one may have been moved into the list, which
    // leaves the pointer null, and make_unique zeroes the new one, so nothing of the last source
    // carries over.
    record = std::make_unique<twain::TW_IDENTITY>();
    more = KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_IDENTITY, twain::MSG_GETNEXT, record.get());
  }
}

void BeginOperation(TGrec& grec, PKVTwainShared twainShared, HWND callingWnd) {
  KVTW_InitGrec(grec);
  grec.callingWnd = callingWnd;
  grec.PTwainShared = twainShared;
  grec.proxyWnd = CreateProxyWindow(grec);
}

}  // namespace

bool KVTW_GetSourceList(TKVSourceList& list, PKVTwainShared twainShared, HWND callingWnd) {
  if (korvel::engine::InsideTwain()) return false;
  TGrec grec;
  const korvel::engine::TOperationGuard guard(grec);
  // From here on a false result comes with an empty list; the return above comes before the
  // clearing.
  list.clear();
  BeginOperation(grec, twainShared, callingWnd);
  if (!KVTW_LoadSourceManager(grec) || !KVTW_OpenSourceManager(grec, grec.proxyWnd)) {
    DestroyProxyWindow(grec, guard.Release());
    return false;
  }
  ReadSources(grec, list);
  // The manager is closed while its library is still loaded and the window it was opened with
  // still exists; the library and the window follow.
  KVTW_CloseSourceManager(grec, grec.proxyWnd);
  KVTW_UnloadSourceManager(grec, guard.Release());
  DestroyProxyWindow(grec, guard.Release());
  return true;
}

void KVTW_GetDefaultSourceName(PKVTwainShared twainShared, HWND callingWnd, std::string& name) {
  // Cleared before the first return, since an empty name is the caller's sole sign of failure.
  name.clear();
  if (korvel::engine::InsideTwain()) return;
  TGrec grec;
  const korvel::engine::TOperationGuard guard(grec);
  BeginOperation(grec, twainShared, callingWnd);
  if (KVTW_LoadSourceManager(grec)) {
    if (!KVTW_OpenSourceManager(grec, grec.proxyWnd)) {
      DestroyProxyWindow(grec, guard.Release());
      return;
    }
    twain::TW_IDENTITY identity{};
    if (KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_IDENTITY, twain::MSG_GETDEFAULT, &identity)) {
      name = korvel::twain_names::ProductName(identity);
    }
    KVTW_CloseSourceManager(grec, grec.proxyWnd);
    KVTW_UnloadSourceManager(grec, guard.Release());
  }
  DestroyProxyWindow(grec, guard.Release());
}

void KVTW_FreeResources(PKVTwainShared twainShared, HWND callingWnd) {
  TGrec grec;
  KVTW_InitGrec(grec);
  grec.callingWnd = callingWnd;
  grec.PTwainShared = twainShared;
  // This record loads nothing itself: it borrows the shared library and entry point, so that the
  // held session can be closed through them before the library goes.
  grec.hDSMLib = twainShared->hDSMLib;
  grec.DSM_Entry = twainShared->DSM_Entry;
  korvel::engine::CloseHeldSession(grec);
  if (twainShared->hproxy != nullptr) DestroyProxyWindow(grec, true);
  if (twainShared->hDSMLib != nullptr) KVTW_UnloadSourceManager(grec, true);
}
