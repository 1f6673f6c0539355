// Enabled and visible states, position and size.
#include "window_registry.h"

namespace {

using korvel::win::WindowRecord;

// Sets the WS_VISIBLE bit; returns whether it was set before, nullopt when
// hwnd is no window.
std::optional<bool> setVisibleBit(HWND hwnd, bool visible) {
  bool was = false;
  const bool found = korvel::win::ModifyWindow(hwnd, [&](WindowRecord& w) {
    was = (w.style & WS_VISIBLE) != 0;
    w.style = visible ? w.style | WS_VISIBLE : w.style & ~WS_VISIBLE;
  });
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return std::nullopt;
  }
  return was;
}

// The bit changes first, so the procedure and the backend already find the new state. If the
// window is gone or the state was the same, neither is called.
void changeVisibility(HWND hwnd, bool visible) {
  const std::optional<bool> was = setVisibleBit(hwnd, visible);
  if (!was || *was == visible) return;
  SendMessageA(hwnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
  korvel::win::CallBackend(hwnd, &KorvelWindowBackend::show, visible ? TRUE : FALSE);
}

// Every other command, SW_SHOW among them, also activates a top-level window.
bool activates(int cmd) { return cmd != SW_HIDE && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE; }

}  // namespace

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled = false;
  const bool found = korvel::win::ModifyWindow(hwnd, [&](WindowRecord& w) {
    wasDisabled = (w.style & WS_DISABLED) != 0;
    w.style = enable ? w.style & ~WS_DISABLED : w.style | WS_DISABLED;
  });
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // True only for a real change: a disabled window being enabled (true == true) or an enabled one
  // being disabled (false == false).
  if (wasDisabled == (enable != 0)) {
    SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    korvel::win::CallBackend(hwnd, &KorvelWindowBackend::enable, enable ? TRUE : FALSE);
  }
  // The result is the earlier state, not success: FALSE also stands for a window that was enabled
  // before.
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  const std::optional<WindowRecord> record = korvel::win::WindowOrError(hwnd);
  return record && (record->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  const std::optional<WindowRecord> record = korvel::win::WindowOrError(hwnd);
  if (!record) return FALSE;
  // Taken before the change, since the result tells whether the window was visible earlier.
  const bool wasVisible = (record->style & WS_VISIBLE) != 0;
  if (cmd == SW_HIDE) {
    changeVisibility(hwnd, false);
    // Clears the entry directly, so neither the CBT hook nor WM_ACTIVATE is involved and no other
    // window is activated in its place.
    if (GetActiveWindow() == hwnd) korvel::win::ExchangeActiveWindow(record->thread, nullptr);
  } else {
    changeVisibility(hwnd, true);
    // Children are left out because SetActiveWindow would climb to their top-level window and
    // activate that; message-only windows it would refuse.
    if (activates(cmd) && record->IsTopLevel()) SetActiveWindow(hwnd);
  }
  return wasVisible ? TRUE : FALSE;
}

// Visible when it and every parent carry WS_VISIBLE.
BOOL IsWindowVisible(HWND hwnd) {
  std::optional<WindowRecord> record = korvel::win::LookUpWindow(hwnd);
  if (!record) return FALSE;
  // A child that carries WS_VISIBLE inside a hidden parent is not visible. The walk stops at the
  // first window that is no child, so a hidden owner does not matter.
  for (; record; record = korvel::win::LookUpWindow(record->parent)) {
    if ((record->style & WS_VISIBLE) == 0) return FALSE;
    if (!record->IsChild()) break;
  }
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  const std::optional<WindowRecord> record = korvel::win::WindowOrError(hwnd);
  if (!record || rect == nullptr) return FALSE;
  *rect = korvel::win::ScreenRect(*record);
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND /*insertAfter*/, int x, int y, int cx, int cy, UINT flags) {
  RECT before{};
  RECT after{};
  const bool found = korvel::win::ModifyWindow(hwnd, [&](WindowRecord& w) {
    before = w.rect;
    // Each flag keeps its part of the old rectangle. With {10, 20, 110, 70}, SWP_NOSIZE and x =
    // 30, y = 40 the result is {30, 40, 130, 90}: WM_MOVE follows, WM_SIZE does not. For a child
    // the coordinates are relative to its parent.
    const LONG left = (flags & SWP_NOMOVE) != 0 ? before.left : x;
    const LONG top = (flags & SWP_NOMOVE) != 0 ? before.top : y;
    const LONG width = (flags & SWP_NOSIZE) != 0 ? before.right - before.left : cx;
    const LONG height = (flags & SWP_NOSIZE) != 0 ? before.bottom - before.top : cy;
    w.rect = after = RECT{left, top, left + width, top + height};
  });
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // With both flags set the rectangle cannot have changed, so neither the procedure nor the
  // backend is told.
  if ((flags & SWP_NOMOVE) == 0 || (flags & SWP_NOSIZE) == 0) {
    if (after.left != before.left || after.top != before.top) {
      // MAKELPARAM keeps the low 16 bits of each coordinate, so a negative one must be read back
      // as a signed 16-bit value.
      SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(after.left, after.top));
    }
    if (after.right - after.left != before.right - before.left ||
        after.bottom - after.top != before.bottom - before.top) {
      SendMessageA(hwnd, WM_SIZE, 0,
                   MAKELPARAM(after.right - after.left, after.bottom - after.top));
    }
    // Called even when the requested rectangle equals the old one, unlike the two messages.
    korvel::win::CallBackend(hwnd, &KorvelWindowBackend::move, static_cast<const RECT*>(&after));
  }
  // Comes after the move, so the window appears at its new place. If both flags are given, hiding
  // comes last and wins.
  if ((flags & SWP_SHOWWINDOW) != 0) changeVisibility(hwnd, true);
  if ((flags & SWP_HIDEWINDOW) != 0) changeVisibility(hwnd, false);
  return TRUE;
}
