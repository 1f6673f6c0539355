/*
 * Takes the source from nothing to enabled and back, with g.nState recording how far it got.
 * OpenAndEnable stops at the first step that fails, and Close undoes what was reached; the
 * destructor calls Close only when an opening was begun and never closed.
 */
#include "twain/acquisition/acquire_session.h"

#include "twain/acquisition/enable_source.h"
#include "twain/capabilities/capability_writer.h"
#include "twain/connection/connection.h"
#include "twain/connection/global_settings.h"
#include "twain/connection/trace_log.h"
#include "twain/source_list/source_ops.h"
#include "twain/transfers/abort_transfers.h"

namespace korvel::engine {

TAcquireSession::~TAcquireSession() {
  if (!fOpening || fClosed) return;
  try {
    const TTraceErrorsDropped quiet;
    Close();
  } catch (...) {
    // The fault that left the acquisition is the one the caller gets.
  }
}

bool TAcquireSession::OpenAndEnable() {
  KVTW_ClearErrorDetail(g);
  // Set before the first step, so that an exception in any of them still makes the destructor
  // close.
  fOpening = true;
  g.proxyWnd = CreateProxyWindow(g);
  if (!KVTW_LoadSourceManager(g) || !KVTW_OpenSourceManager(g, g.proxyWnd) || !KVTW_OpenSource(g) ||
      !KVTW_SetCapabilities(g) || !KVTW_EnableSource(g, g.proxyWnd)) {
    return false;
  }
  fEnabled = true;
  return true;
}

void TAcquireSession::Close() {
  // Set first, so a Close that throws isn't run again by the destructor.
  fClosed = true;
  if (!fEnabled) {
    // The opening steps taken, undone in reverse order.
    if (g.nState >= 4) KVTW_CloseSource(g);
    if (g.nState >= 3) KVTW_CloseSourceManager(g, g.proxyWnd);
    if (g.nState >= 2) KVTW_UnloadSourceManager(g, fRelease);
    DestroyProxyWindow(g, fRelease);
    return;
  }
  // From state 6 on images are ready or in transfer, and TWAIN wants them ended before the source
  // is disabled.
  if (g.nState >= 6) KVTW_AbortAllPendingXfers(g);
  KVTW_DisableSource(g);
  KVTW_CloseSource(g);
  KVTW_CloseSourceManager(g, g.proxyWnd);
  KVTW_UnloadSourceManager(g, fRelease);
  const bool reuse =
      KVGlobalSettings().TwainCompatibilityOptions().Contains(kvtcReuseTwainWindowHandle);
  DestroyProxyWindow(g, !reuse);
}

}  // namespace korvel::engine
