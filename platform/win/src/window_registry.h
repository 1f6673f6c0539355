// The process-wide registry of window records. Callers get copies, so that
// no lock is held while a window procedure, a hook or a backend runs.
#ifndef KORVEL_WIN_WINDOW_REGISTRY_H
#define KORVEL_WIN_WINDOW_REGISTRY_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win/window.h"

namespace korvel::win {

struct WindowRecord {
  HWND handle = nullptr;
  std::string className;
  WNDPROC proc = nullptr;
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND owner = nullptr;
  HWND parent = nullptr;
  bool messageOnly = false;
  // Relative to the parent for child windows.
  RECT rect{};
  DWORD thread = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  bool destroying = false;
  std::optional<KorvelWindowBackend> backend;
  void* backendContext = nullptr;

  bool IsChild() const { return (style & WS_CHILD) != 0; }
  bool IsTopLevel() const { return !IsChild() && !messageOnly; }
};

HWND AddWindow(WindowRecord record);
void RemoveWindow(HWND hwnd);
std::optional<WindowRecord> LookUpWindow(HWND hwnd);
// Applies `change` under the lock; false when hwnd is no window.
bool ModifyWindow(HWND hwnd, const std::function<void(WindowRecord&)>& change);
// The windows for which `test` holds, in creation order.
std::vector<HWND> WindowsWhere(const std::function<bool(const WindowRecord&)>& test);

HWND ActiveWindowOf(DWORD thread);
// Returns the window that was active before.
HWND ExchangeActiveWindow(DWORD thread, HWND hwnd);
HWND FocusWindowOf(DWORD thread);
// Returns the window that had the focus before.
HWND ExchangeFocusWindow(DWORD thread, HWND hwnd);

// The window record, or nullopt with ERROR_INVALID_WINDOW_HANDLE set.
std::optional<WindowRecord> WindowOrError(HWND hwnd);

// Calls a member of the record's backend, if it has one.
template <typename Member, typename... Args>
void CallBackend(const WindowRecord& record, Member member, Args... args) {
  if (record.backend && record.backend.value().*member != nullptr) {
    (record.backend.value().*member)(record.backendContext, args...);
  }
}

// The same for the window's current record.
template <typename Member, typename... Args>
void CallBackend(HWND hwnd, Member member, Args... args) {
  if (const std::optional<WindowRecord> record = LookUpWindow(hwnd)) {
    CallBackend(*record, member, args...);
  }
}

// The screen rectangle of a window (children are offset by their parents).
RECT ScreenRect(const WindowRecord& record);

}  // namespace korvel::win

#endif
