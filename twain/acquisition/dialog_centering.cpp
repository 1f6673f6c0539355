/*
 * Repositions one window by means of a CBT hook limited to the calling thread. The hook handle and
 * target sit in globals because a hook procedure has no parameter for caller data. On a matching
 * activation the hook takes itself out, then moves the window without resizing or activating it.
 */
#include "twain/acquisition/dialog_centering.h"

#include "win/hook.h"
#include "win/monitor.h"
#include "win/window.h"

namespace korvel::engine {
namespace {

// Process-wide, as the hook itself is: the installed hook and its target.
HHOOK gHook = nullptr;
HWND gTarget = nullptr;

RECT TargetRect() {
  RECT r{};
  if (gTarget != nullptr && GetWindowRect(gTarget, &r)) return r;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoA(MonitorFromWindow(GetActiveWindow(), MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcMonitor;
}

void Centre(HWND window) {
  RECT own{};
  if (!GetWindowRect(window, &own)) return;
  const POINT at = CenteredPosition(own.right - own.left, own.bottom - own.top, TargetRect());
  SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CenteringHook(int code, WPARAM wParam, LPARAM lParam) {
  // Copied first, because RemoveCenteringHook clears gHook before the notification is passed on.
  const HHOOK self = gHook;
  if (code == HCBT_ACTIVATE && lParam != 0) {
    const auto window = reinterpret_cast<HWND>(wParam);
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
    if ((style & (WS_POPUP | WS_DLGFRAME)) != 0) {
      // Acts once: the first dialog of the source only.
      RemoveCenteringHook();
      Centre(window);
    }
  }
  return CallNextHookEx(self, code, wParam, lParam);
}

}  // namespace

void InstallCenteringHook(HWND target) {
  // Overwriting gHook without this would lose the handle of an earlier hook and leave it
  // installed.
  RemoveCenteringHook();
  gTarget = target;
  gHook = SetWindowsHookExA(WH_CBT, CenteringHook, nullptr, GetCurrentThreadId());
}

void RemoveCenteringHook() {
  if (gHook == nullptr) return;
  UnhookWindowsHookEx(gHook);
  gHook = nullptr;
  gTarget = nullptr;
}

bool CenteringHookInstalled() { return gHook != nullptr; }

// The +1 counts both edges: for r = (0, 0, 99, 49) a 40 x 20 window lands at (30, 15).
POINT CenteredPosition(int w, int h, const RECT& r) {
  // Integer division truncates towards zero, as the halving must.
  return POINT{r.left + ((r.right - r.left + 1) - w) / 2, r.top + ((r.bottom - r.top + 1) - h) / 2};
}

}  // namespace korvel::engine
