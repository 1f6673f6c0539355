// Reading and changing the fields of a window record.
#include <unistd.h>

#include "string_out.h"
#include "window_registry.h"

namespace {

using korvel::win::WindowRecord;

// Returns nullopt for an unknown index, which keeps it apart from a field that holds 0.
std::optional<LONG_PTR> readField(const WindowRecord& w, int index) {
  switch (index) {
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w.style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w.exStyle);
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w.proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w.instance);
    case GWLP_ID:
      return w.id;
    case GWLP_USERDATA:
      return w.userData;
    default:
      return std::nullopt;
  }
}

// Call only with an index that readField accepts: the default branch stores into userData whatever
// the index is.
void writeField(WindowRecord& w, int index, LONG_PTR value) {
  switch (index) {
    case GWL_STYLE:
      w.style = static_cast<DWORD>(value);
      break;
    case GWL_EXSTYLE:
      w.exStyle = static_cast<DWORD>(value);
      break;
    case GWLP_WNDPROC:
      // Takes effect with the next message, as SendMessageA reads the procedure from the record at
      // each call.
      w.proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_HINSTANCE:
      w.instance = reinterpret_cast<HINSTANCE>(value);
      break;
    case GWLP_ID:
      w.id = value;
      break;
    default:
      w.userData = value;
      break;
  }
}

}  // namespace

BOOL IsWindow(HWND hwnd) { return korvel::win::LookUpWindow(hwnd) ? TRUE : FALSE; }

HWND GetParent(HWND hwnd) {
  const std::optional<WindowRecord> record = korvel::win::WindowOrError(hwnd);
  if (!record) return nullptr;
  if (record->IsChild()) return record->parent;
  // An owner counts as the parent only for popups. For other top-level windows the result is null
  // even if they have an owner, which GetWindow with GW_OWNER still returns.
  return (record->style & WS_POPUP) != 0 ? record->owner : nullptr;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  const std::optional<WindowRecord> record = korvel::win::WindowOrError(hwnd);
  if (!record) return nullptr;
  if (cmd != GW_OWNER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return record->owner;
}

int GetWindowTextA(HWND hwnd, LPSTR buf, int size) {
  const std::optional<WindowRecord> record = korvel::win::WindowOrError(hwnd);
  if (!record) {
    // An unknown window still passes an empty text to the buffer, whereas GetClassNameA leaves the
    // buffer alone.
    korvel::win::CopyTruncated("", buf, size);
    return 0;
  }
  return korvel::win::CopyTruncated(record->title, buf, size);
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!korvel::win::WindowOrError(hwnd)) return FALSE;
  // The text goes through the window's procedure, which may handle or refuse it; the record
  // changes when the message reaches DefWindowProcA. A procedure that returns 0 makes this FALSE.
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

int GetClassNameA(HWND hwnd, LPSTR buf, int size) {
  const std::optional<WindowRecord> record = korvel::win::WindowOrError(hwnd);
  return record ? korvel::win::CopyTruncated(record->className, buf, size) : 0;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  const std::optional<WindowRecord> record = korvel::win::WindowOrError(hwnd);
  if (!record) return 0;
  const std::optional<LONG_PTR> value = readField(*record, index);
  if (!value) SetLastError(ERROR_INVALID_INDEX);
  // A result of 0 can be the field's value or a failure. Success does not clear the last error, so
  // a caller who must tell them apart has to clear it first.
  return value.value_or(0);
}

// Returns the previous value.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  std::optional<LONG_PTR> previous;
  // Reading and writing happen in one locked step, so the value returned is exactly the one
  // replaced, even if other threads write the field too. An unknown index changes nothing.
  const bool found = korvel::win::ModifyWindow(hwnd, [&](WindowRecord& w) {
    previous = readField(w, index);
    if (previous) writeField(w, index, value);
  });
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!previous) SetLastError(ERROR_INVALID_INDEX);
  return previous.value_or(0);
}

// TRUE when every top-level window of the thread was enumerated (FALSE
// also when the thread has none), as on Windows.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The handles are collected first, so the callback runs without the lock and may create or
  // destroy windows. Windows created meanwhile are not visited.
  const std::vector<HWND> windows = korvel::win::WindowsWhere(
      [&](const WindowRecord& w) { return w.thread == threadId && w.IsTopLevel(); });
  for (HWND hwnd : windows) {
    // Skips windows that an earlier callback destroyed; a callback that returns FALSE ends the
    // enumeration.
    if (IsWindow(hwnd) && !proc(hwnd, lParam)) return FALSE;
  }
  return windows.empty() ? FALSE : TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  const std::optional<WindowRecord> record = korvel::win::WindowOrError(hwnd);
  if (!record) return 0;
  // The registry holds only windows of this process, so its own id is the answer. For an unknown
  // window processId is left as it was.
  if (processId != nullptr) *processId = static_cast<DWORD>(getpid());
  return record->thread;
}
