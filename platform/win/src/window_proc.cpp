// Calling window procedures, and the default procedure.
#include "window_registry.h"

// Calls the procedure directly on the calling thread. The record is a copy, so no registry lock is
// held and the procedure may create, change or destroy windows, including this one.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const std::optional<korvel::win::WindowRecord> record = korvel::win::WindowOrError(hwnd);
  if (!record || record->proc == nullptr) return 0;
  return record->proc(hwnd, msg, wParam, lParam);
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM /*wParam*/, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      // The new title is stored under the lock; a null text clears it. SetWindowTextA relies on
      // the TRUE returned here.
      return korvel::win::ModifyWindow(
                 hwnd, [&](korvel::win::WindowRecord& w) { w.title = text ? text : ""; })
                 ? TRUE
                 : FALSE;
    }
    default:
      return 0;
  }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc == nullptr ? 0 : proc(hwnd, msg, wParam, lParam);
}
