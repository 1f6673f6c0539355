#include "twain/acquisition/modeless_acquire.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "twain/acquisition/enable_source.h"
#include "twain/acquisition/proxy_win.h"
#include "twain/capabilities/capability_writer.h"
#include "twain/connection/connection.h"
#include "twain/connection/global_settings.h"
#include "twain/connection/trace_log.h"
#include "twain/parameters/twain_params.h"
#include "twain/source_list/source_ops.h"

namespace {

TKVTransferMode TransferModeOf(const TKVTwainParams& params) {
  if (params.FileTransfer()) return tmFile;
  return params.BufferedTransfer() ? tmBuffered : tmNative;
}

// State 1 to 5 with the proxy window as parent; a failing step undoes those
// before it. The proxy window itself is the caller's to free.
bool OpenAndEnable(TGrec& g, bool release) {
  const HWND window = g.ProxyWin->handle;
  if (!KVTW_LoadSourceManager(g)) return false;
  if (!KVTW_OpenSourceManager(g, window)) {
    KVTW_UnloadSourceManager(g, release);
    return false;
  }
  if (!KVTW_OpenSource(g)) {
    KVTW_CloseSourceManager(g, window);
    KVTW_UnloadSourceManager(g, release);
    return false;
  }
  if (!KVTW_SetCapabilities(g) || !KVTW_EnableSource(g, window)) {
    KVTW_CloseSource(g);
    KVTW_CloseSourceManager(g, window);
    KVTW_UnloadSourceManager(g, release);
    return false;
  }
  return true;
}

}  // namespace

PGrec KVTWAINAcquireOpen(TKVTwainParams& TWParams, PKVTwainShared TwainShared, TIOParams* IOParams,
                         const TKVTWCloseCallBack& OnClose, const TKVMultiCallBack& OnGetImage,
                         void*, bool NativePixelFormat) {
  const bool release =
      KVGlobalSettings().TwainCompatibilityOptions().Contains(kvtcReleaseTwainResources);
  auto record = std::make_unique<TGrec>();
  TGrec& g = *record;
  KVTW_InitGrec(g);
  g.transferDone = false;
  g.closedOK = false;
  g.TWParams = &TWParams;
  g.NativePixelFormat = NativePixelFormat;
  g.PTwainShared = TwainShared;
  g.modal = false;
  g.IOParams = IOParams;
  g.TransferMode = TransferModeOf(TWParams);
  g.MultiCallBack = OnGetImage;
  g.Progress = nullptr;
  g.gmulti = true;
  g.closeCallbackProc = OnClose;
  KVTW_SetAppIdentity(g);
  KVTW_ClearErrorDetail(g);
  // From here on the proxy window object owns the record.
  g.ProxyWin = std::make_unique<TKVProxyWin>(record.release()).release();
  bool opened = false;
  try {
    opened = OpenAndEnable(g, release);
  } catch (...) {
    // Walked down by the proxy window before the fault goes on.
    const korvel::engine::TTraceErrorsDropped quiet;
    try {
      FreeProxyWin(g);
    } catch (...) {
    }
    throw;
  }
  if (!opened) {
    FreeProxyWin(g);
    return nullptr;
  }
  char text[48];
  std::snprintf(text, sizeof text, "result= %p", static_cast<void*>(&g));
  KVTW_Log("KVTWAINAcquireOpen", text);
  return &g;
}

// Called from the image callback, the close waits until the transfer that
// runs the callback is over: freeing the record now would pull it from
// under that transfer.
void KVTWAINAcquireClose(PGrec& grec) {
  static const char* const kRoutine = "KVTWAINAcquireClose";
  KVTW_Log(kRoutine, "begin");
  if (grec != nullptr) {
    TGrec& g = *std::exchange(grec, nullptr);
    if (g.sending && g.ProxyWin != nullptr) {
      g.ProxyWin->RequestClose();
    } else {
      FreeProxyWin(g);
    }
  }
  KVTW_Log(kRoutine, "end");
}

void _KVTWAINAcquireClose(PGrec& grec) {
  static const char* const kRoutine = "_KVTWAINAcquireClose";
  KVTW_Log(kRoutine, "begin");
  if (grec == nullptr) return;
  KVTW_DisableSource(*grec);
  KVTW_CloseSource(*grec);
  KVTW_CloseSourceManager(*grec, grec->hwndSM);
  // A modeless acquisition always unloads the manager library when it ends.
  KVTW_UnloadSourceManager(*grec, true);
  const TKVTWCloseCallBack onClose = grec->closeCallbackProc;
  std::unique_ptr<TGrec> owned(std::exchange(grec, nullptr));
  owned.reset();
  if (onClose) onClose();
  KVTW_Log(kRoutine, "end");
}
