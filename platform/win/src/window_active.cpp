// The active window and the keyboard focus of each thread. A CBT hook hears
// of an activation before it happens and may move the window or refuse the
// activation.
#include "cbt_hook.h"
#include "window_registry.h"

namespace {

using korvel::win::WindowRecord;

// Climbs the parent chain until it reaches a window without WS_CHILD. A parent that is no longer
// registered ends the climb with null.
HWND topLevelOf(const WindowRecord& record) {
  std::optional<WindowRecord> w = record;
  while (w && w->IsChild()) w = korvel::win::LookUpWindow(w->parent);
  return w ? w->handle : nullptr;
}

// Tells the old window before the new one, and the backend last. Each message carries the other
// window in lParam.
void notifyActivation(HWND previous, HWND next) {
  // The activation hook may have destroyed the old window in the meantime.
  if (previous != nullptr && IsWindow(previous)) {
    SendMessageA(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(next));
  }
  if (next != nullptr) {
    SendMessageA(next, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
    korvel::win::CallBackend(next, &KorvelWindowBackend::activate);
  }
}

}  // namespace

HWND GetActiveWindow(void) { return korvel::win::ActiveWindowOf(GetCurrentThreadId()); }

HWND SetActiveWindow(HWND hwnd) {
  const DWORD thread = GetCurrentThreadId();
  HWND target = nullptr;
  if (hwnd != nullptr) {
    const std::optional<WindowRecord> record = korvel::win::WindowOrError(hwnd);
    if (!record) return nullptr;
    if (record->thread != thread || record->messageOnly) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    target = topLevelOf(*record);
  }
  const HWND current = GetActiveWindow();
  if (target == current) return current;
  if (target != nullptr) {
    // The hook runs before the table changes, so a refusal leaves the old window active. It may
    // also destroy the target, hence the IsWindow test after it.
    CBTACTIVATESTRUCT notice{FALSE, current};
    if (korvel::win::RaiseCbtHook(HCBT_ACTIVATE, reinterpret_cast<WPARAM>(target),
                                  reinterpret_cast<LPARAM>(&notice)) != 0 ||
        !IsWindow(target)) {
      return nullptr;
    }
  }
  // The exchange comes before the messages, so a procedure that handles WM_ACTIVATE already gets
  // the new window from GetActiveWindow.
  const HWND previous = korvel::win::ExchangeActiveWindow(thread, target);
  notifyActivation(previous, target);
  return previous;
}

HWND GetFocus(void) { return korvel::win::FocusWindowOf(GetCurrentThreadId()); }

HWND SetFocus(HWND hwnd) {
  const DWORD thread = GetCurrentThreadId();
  if (hwnd == nullptr) return korvel::win::ExchangeFocusWindow(thread, nullptr);
  const std::optional<WindowRecord> record = korvel::win::WindowOrError(hwnd);
  if (!record) return nullptr;
  if (record->thread != thread || record->messageOnly) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // The focus lives in the active window; a refused activation leaves it.
  const HWND top = topLevelOf(*record);
  // SetActiveWindow climbs to the top-level window itself. Its null result can mean a refusal or
  // that no window was active before, so the outcome is read back with GetActiveWindow. The second
  // test also catches a hook or procedure that destroyed hwnd or activated another window.
  if (GetActiveWindow() != top) SetActiveWindow(hwnd);
  if (GetActiveWindow() != top || !IsWindow(hwnd)) return nullptr;
  const HWND previous = korvel::win::ExchangeFocusWindow(thread, hwnd);
  korvel::win::CallBackend(hwnd, &KorvelWindowBackend::focus);
  return previous;
}
