/*
 * Brings a record up to an open source in four steps, window, library, manager and source, and
 * takes it down in reverse order, because closing the manager still needs proxyWnd.
 */
#include "twain/source_list/source_session.h"

#include "twain/connection/connection.h"
#include "twain/source_list/source_ops.h"

namespace korvel::engine {

bool OpenSessionSource(TGrec& g, bool release) {
  // Clears an earlier failure, since only the first one recorded is kept.
  KVTW_ClearErrorDetail(g);
  g.proxyWnd = CreateProxyWindow(g);
  if (!KVTW_LoadSourceManager(g)) {
    DestroyProxyWindow(g, release);
    return false;
  }
  if (!KVTW_OpenSourceManager(g, g.proxyWnd)) {
    KVTW_UnloadSourceManager(g, release);
    DestroyProxyWindow(g, release);
    return false;
  }
  if (!KVTW_OpenSource(g)) {
    KVTW_CloseSourceManager(g, g.proxyWnd);
    KVTW_UnloadSourceManager(g, release);
    DestroyProxyWindow(g, release);
    return false;
  }
  return true;
}

void CloseSessionSource(TGrec& g, bool release) {
  KVTW_CloseSource(g);
  KVTW_CloseSourceManager(g, g.proxyWnd);
  KVTW_UnloadSourceManager(g, release);
  DestroyProxyWindow(g, release);
}

}  // namespace korvel::engine
