/*
 * Runs one acquisition from start to finish on the calling thread. KVTW_Acquire brings the source
 * list and capabilities up to date, fills a TGrec with the caller's arguments, and hands it to a
 * TAcquireSession that opens and enables the source. The modal loop then runs until the
 * conversation ends, and its outcome is read from the flags in the TGrec. That record is shared by
 * every step and refers to the caller's objects, so these must live until the call returns.
 */
#include "twain/acquisition/acquire.h"

#include "twain/acquisition/acquire_bw_invert.h"
#include "twain/acquisition/acquire_session.h"
#include "twain/acquisition/modal_loop.h"
#include "twain/connection/connection.h"
#include "twain/connection/global_settings.h"
#include "twain/connection/operation_guard.h"
#include "twain/connection/trace_log.h"
#include "twain/parameters/twain_params.h"
#include "twain/source_list/source_ops.h"
#include "win/window.h"

namespace {

using korvel::engine::TOperationGuard;

constexpr const char* kRoutine = "KVTW_Acquire";

// Enables again, on every way out, the windows the enabling disabled.
class TWindowListGuard {
 public:
  explicit TWindowListGuard(TGrec& grec) : fGrec(grec) {}
  ~TWindowListGuard() { korvel::engine::EnableWindowList(fGrec); }
  TWindowListGuard(const TWindowListGuard&) = delete;
  TWindowListGuard& operator=(const TWindowListGuard&) = delete;

 private:
  TGrec& fGrec;
};

// The proxy window takes no input while the loop runs.
class TProxyDisabled {
 public:
  explicit TProxyDisabled(HWND proxy) : fProxy(proxy) { EnableWindow(fProxy, FALSE); }
  ~TProxyDisabled() { EnableWindow(fProxy, TRUE); }
  TProxyDisabled(const TProxyDisabled&) = delete;
  TProxyDisabled& operator=(const TProxyDisabled&) = delete;

 private:
  HWND fProxy;
};

// Compatibility mode switches file transfer on in the caller's parameters, and it stays on after
// the call. File goes before buffered: with both set the result is tmFile.
TKVTransferMode TransferModeOf(TKVTwainParams& params) {
  if (params.CompatibilityMode()) params.SetFileTransfer(true);
  if (params.FileTransfer()) return tmFile;
  return params.BufferedTransfer() ? tmBuffered : tmNative;
}

}  // namespace

bool KVTW_Acquire(TKVBitmap* DestBitmap, bool Multi, TKVTwainParams& TWParams,
                  const TKVMultiCallBack& OnGetImage, TIOParams* DestIOParams,
                  PProgressRec Progress, PKVTwainShared TwainShared, HWND CallingWnd,
                  bool NativePixelFormat, bool* Aborting) {
  // Both refreshes come before the test for a running operation, so they can take place even when
  // the call then returns false.
  if (!TWParams.SourceListValid()) TWParams.FillSourceList();
  if (!TWParams.CapabilitiesValid()) TWParams.GetFromScanner();
  if (korvel::engine::InsideTwain()) return false;

  TGrec g;
  // Locals are destroyed in reverse order: the session closes first, then the windows are enabled
  // again, and the operation guard goes last. Keep the declarations in this order.
  const TOperationGuard operation(g);
  const TWindowListGuard windows(g);
  KVTW_InitGrec(g);
  g.extAborting = Aborting;
  g.NativePixelFormat = NativePixelFormat;
  g.callingWnd = CallingWnd;
  g.PTwainShared = TwainShared;
  g.modal = true;
  g.transferDone = false;
  g.closedOK = false;
  g.uiOnly = TWParams.ShowSettingsOnly();
  g.gmulti = Multi;
  g.TWParams = &TWParams;
  KVTW_Log(kRoutine, "begin");
  g.IOParams = DestIOParams;
  g.fBitmap = DestBitmap;
  g.TransferMode = TransferModeOf(TWParams);
  g.MultiCallBack = OnGetImage;
  g.Progress = Progress;
  KVTW_SetAppIdentity(g);

  // Walks every state back down on the way out, an exception's included.
  korvel::engine::TAcquireSession session(g, operation.Release());
  if (!session.OpenAndEnable()) {
    session.Close();
    return false;
  }
  {
    // The inner scope enables the proxy again before session.Close() gets to destroy it.
    const TProxyDisabled proxy(g.proxyWnd);
    KVTW_ModalEventLoop(g);
  }
  session.Close();
  // Only an image that arrived is the source's to invert.
  if (g.fBitmap != nullptr && g.transferDone && g.BWToInvert) {
    korvel::engine::InvertBlackAndWhite(*g.fBitmap);
  }
  // A settings-only run brings no image, so there the confirmed dialog counts as success. In an
  // ordinary run closedOK alone gives false.
  const bool result = g.transferDone || (g.closedOK && g.uiOnly);
  KVTW_Log(kRoutine, "end");
  return result;
}
