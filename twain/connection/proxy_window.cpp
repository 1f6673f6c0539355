// The hidden window that owns the manager's dialogs and the source's windows.
#include "twain/connection/connection.h"
#include "twain/connection/held_session.h"
#include "twain/connection/trace_log.h"
#include "win/message.h"
#include "win/module.h"
#include "win/window.h"

HWND CreateProxyWindow(TGrec& grec) {
  static const char* const kRoutine = "CreateProxyWindow";
  KVTW_Log(kRoutine, "begin");
  TKVTwainShared& shared = *grec.PTwainShared;
  // A kept window may have been destroyed since, with its owner for example.
  if (shared.hproxy != nullptr && IsWindow(shared.hproxy)) {
    KVTW_Log(kRoutine, "Already created");
    return shared.hproxy;
  }
  HWND window = CreateWindowExA(0, "STATIC", "Acquire Proxy", WS_POPUPWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, grec.callingWnd,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  KorvelProcessPendingMessages();
  shared.hproxy = window;
  KVTW_Log(kRoutine, "Created");
  return window;
}

void DestroyProxyWindow(TGrec& grec, bool destroy) {
  static const char* const kRoutine = "DestroyProxyWindow";
  KVTW_Log(kRoutine, "begin");
  // The manager kept open has the window as its parent.
  if (!destroy || korvel::engine::SessionHeld(*grec.PTwainShared)) {
    KVTW_Log(kRoutine, "Not destroyed, for future uses");
    return;
  }
  TKVTwainShared& shared = *grec.PTwainShared;
  if (IsWindow(shared.hproxy)) DestroyWindow(shared.hproxy);
  shared.hproxy = nullptr;
  KVTW_Log(kRoutine, "Destroyed");
}
