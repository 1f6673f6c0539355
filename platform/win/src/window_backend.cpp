// Backends of windows that stand for real widgets, and the widgets'
// reports of what the user or the toolkit changed.
#include "window_registry.h"

namespace {

using korvel::win::WindowRecord;

void setStyleBit(HWND hwnd, DWORD bit, bool on) {
  korvel::win::ModifyWindow(
      hwnd, [&](WindowRecord& w) { w.style = on ? w.style | bit : w.style & ~bit; });
}

}  // namespace

BOOL KorvelAttachWindowBackend(HWND hwnd, const KorvelWindowBackend* backend, void* context) {
  const bool found = korvel::win::ModifyWindow(hwnd, [&](WindowRecord& w) {
    w.backend = backend != nullptr ? std::optional(*backend) : std::nullopt;
    w.backendContext = backend != nullptr ? context : nullptr;
  });
  if (!found) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return found ? TRUE : FALSE;
}

void KorvelNotifyWindowRect(HWND hwnd, const RECT* rect) {
  if (rect == nullptr) return;
  korvel::win::ModifyWindow(hwnd, [&](WindowRecord& w) { w.rect = *rect; });
}

// A null window: the thread's windows lost the activation to another program.
void KorvelNotifyWindowActive(HWND hwnd) {
  if (hwnd == nullptr) {
    korvel::win::ExchangeActiveWindow(GetCurrentThreadId(), nullptr);
    return;
  }
  if (const std::optional<WindowRecord> record = korvel::win::LookUpWindow(hwnd)) {
    korvel::win::ExchangeActiveWindow(record->thread, hwnd);
  }
}

void KorvelNotifyWindowFocus(HWND hwnd) {
  if (hwnd == nullptr) {
    korvel::win::ExchangeFocusWindow(GetCurrentThreadId(), nullptr);
    return;
  }
  if (const std::optional<WindowRecord> record = korvel::win::LookUpWindow(hwnd)) {
    korvel::win::ExchangeFocusWindow(record->thread, hwnd);
  }
}

void KorvelNotifyWindowVisible(HWND hwnd, BOOL visible) {
  setStyleBit(hwnd, WS_VISIBLE, visible != 0);
}

void KorvelNotifyWindowEnabled(HWND hwnd, BOOL enabled) {
  setStyleBit(hwnd, WS_DISABLED, enabled == 0);
}
