/*
 * Takes a source from state 4 to state 5 in a fixed order: decide on the dialog, fill grec.twUI,
 * disable the thread's other windows, set up centring, send the enabling message, and judge its
 * return code. The record carries everything between the steps: KVTW_DS is given the record, its
 * outcome is read from grec.rc, and the disabled windows are collected in grec.WindowList.
 */
#include "twain/acquisition/enable_source.h"

#include <cstdio>

#include "twain/acquisition/dialog_centering.h"
#include "twain/capabilities/capability_primitives.h"
#include "twain/connection/connection.h"
#include "twain/connection/global_settings.h"
#include "twain/connection/trace_log.h"
#include "twain/parameters/twain_params.h"
#include "twain/source_list/source_ops.h"
#include "win/window.h"

namespace {

constexpr const char* kRoutine = "KVTW_EnableSource";

// A source that cannot run without its dialog always gets it.
bool ShowDialog(TGrec& grec) {
  if (grec.TWParams->VisibleDialog()) return true;
  bool controllable = false;
  // Hiding the dialog takes both a successful read and a true answer; a source that fails the
  // query is shown with its dialog.
  if (GetOneBool(grec, twain::CAP_UICONTROLLABLE, controllable) && controllable) return false;
  KVTW_Log(kRoutine, "CAP_UICONTROLLABLE=False");
  return true;
}

struct TWindowScan {
  HWND keep;
  std::vector<HWND>* disabled;
};

BOOL DisableOne(HWND window, LPARAM lParam) {
  auto& scan = *reinterpret_cast<TWindowScan*>(lParam);
  // Records just the windows disabled here, so one that the application had already disabled does
  // not enter the list.
  if (window != scan.keep && IsWindowVisible(window) && IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    scan.disabled->push_back(window);
  }
  return TRUE;
}

// The active window stands for the application's active form: it stays
// enabled, so that its messages (a second "Acquire") still arrive.
void DisableApplicationWindows(TGrec& grec) {
  const HWND active = GetActiveWindow();
  TWindowScan scan{IsWindow(active) ? active : nullptr, &grec.WindowList};
  // The scan can live on the stack, since EnumThreadWindows returns only after its last callback.
  EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&scan));
}

// Removes the centring hook on every way out if this call installed it.
class TCenteringScope {
 public:
  explicit TCenteringScope(bool show) {
    switch (KVGlobalSettings().TwainDialogCentering()) {
      case kvcOwnerFormCenter:
        // With the dialog hidden no hook is installed, and the destructor then has nothing to
        // remove.
        fInstalled = show;
        if (fInstalled) korvel::engine::InstallCenteringHook(GetActiveWindow());
        break;
      case kvcScreenCenter:
        fInstalled = show;
        if (fInstalled) korvel::engine::InstallCenteringHook(nullptr);
        break;
      case kvcDefaultPosition:
        break;
    }
  }
  ~TCenteringScope() {
    if (fInstalled) korvel::engine::RemoveCenteringHook();
  }
  TCenteringScope(const TCenteringScope&) = delete;
  TCenteringScope& operator=(const TCenteringScope&) = delete;

 private:
  bool fInstalled = false;
};

// The casts to int16_t make 0xFFFF appear in the trace as -1.
std::string UserInterfaceText(const twain::TW_USERINTERFACE& ui) {
  char text[96];
  std::snprintf(text, sizeof text, "ShowUI=%d hParent=%u ModalUI=%d",
                static_cast<int16_t>(ui.ShowUI),
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(ui.hParent)),
                static_cast<int16_t>(ui.ModalUI));
  return text;
}

}  // namespace

bool KVTW_EnableSource(TGrec& grec, HWND parent) {
  KVTW_Log(kRoutine, "begin");
  if (grec.nState != 4) {
    KVTW_Log(kRoutine, "Already enabled");
    return false;
  }
  const bool show = ShowDialog(grec);
  grec.twUI.ShowUI = show ? 0xFFFF : 0;
  grec.twUI.hParent = parent;
  grec.twUI.ModalUI = grec.modal ? 0xFFFF : 0;
  // Must precede the enabling: windows that the source opens on this thread would otherwise be
  // enumerated and disabled too.
  DisableApplicationWindows(grec);
  {
    // The block ends right after the source's answer, so a hook still waiting by then is removed
    // before the result is judged.
    const TCenteringScope centering(show);
    KVTW_Log(kRoutine, UserInterfaceText(grec.twUI));
    if (grec.uiOnly) {
      KVTW_Log(kRoutine, "UI Only");
      KVTW_DS(grec, twain::DG_CONTROL, twain::DAT_USERINTERFACE, twain::MSG_ENABLEDSUIONLY,
              &grec.twUI);
    } else {
      KVTW_Log(kRoutine, "Scanning");
      KVTW_DS(grec, twain::DG_CONTROL, twain::DAT_USERINTERFACE, twain::MSG_ENABLEDS, &grec.twUI);
    }
  }
  // Just these two codes count as a refusal; any other, such as TWRC_CHECKSTATUS, leads to state
  // 5.
  if (grec.rc == twain::TWRC_FAILURE || grec.rc == twain::TWRC_CANCEL) {
    KVTW_SetErrorDetail(grec, ED_DS_FAILURE);
  } else {
    grec.nState = 5;
  }
  KVTW_LogResult(kRoutine, grec.nState == 5);
  return grec.nState == 5;
}
