// Creating and destroying windows.
#include "cbt_hook.h"
#include "message_queue.h"
#include "window_class.h"
#include "window_registry.h"

namespace {

using korvel::win::LookUpWindow;
using korvel::win::WindowRecord;

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// Owners are always top-level windows.
HWND topLevelOf(HWND hwnd) {
  for (std::optional<WindowRecord> w = LookUpWindow(hwnd); w; w = LookUpWindow(w->parent)) {
    if (!w->IsChild()) return w->handle;
  }
  return nullptr;
}

// The position and the size have separate defaults, and the default for x or width also replaces y
// or height. With both defaults an overlapped window gets {0, 0, 640, 480}, a popup or child {0,
// 0, 0, 0}. Given 10, 20, 100, 50 the result is {10, 20, 110, 70}.
RECT initialRect(DWORD style, int x, int y, int width, int height) {
  const bool overlapped = (style & (WS_POPUP | WS_CHILD)) == 0;
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = overlapped ? kDefaultWidth : 0;
    height = overlapped ? kDefaultHeight : 0;
  }
  return RECT{x, y, x + width, y + height};
}

// Links the record to its parent or owner; false when that is no window.
bool link(WindowRecord& record, HWND parent) {
  // A message-only window gets neither parent nor owner, even if its style has WS_CHILD.
  if (parent == HWND_MESSAGE) {
    record.messageOnly = true;
    return true;
  }
  if (parent != nullptr && !korvel::win::WindowOrError(parent)) return false;
  if (record.IsChild()) {
    if (parent == nullptr) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return false;
    }
    record.parent = parent;
  } else {
    record.owner = topLevelOf(parent);
  }
  return true;
}

// The handles were collected beforehand and no lock is held here. Destroying one window may take
// later ones with it; for those DestroyWindow finds no record and returns FALSE.
void destroyAll(const std::vector<HWND>& windows) {
  for (HWND hwnd : windows) DestroyWindow(hwnd);
}

}  // namespace

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  const std::optional<korvel::win::WindowClass> windowClass = korvel::win::LookUpClass(className);
  if (!windowClass) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return nullptr;
  }
  WindowRecord record;
  record.className = windowClass->name;
  record.proc = windowClass->proc;
  record.title = title != nullptr ? title : "";
  // Shown only once created, as on Windows.
  record.style = style & ~WS_VISIBLE;
  record.exStyle = exStyle;
  record.rect = initialRect(style, x, y, width, height);
  record.thread = GetCurrentThreadId();
  record.instance = instance;
  record.id = reinterpret_cast<LONG_PTR>(menu);
  // Linked before it is added, so a bad parent leaves nothing in the registry.
  if (!link(record, parent)) return nullptr;
  // Messages posted to the window need the queue of its thread.
  korvel::win::OwnQueue();
  const HWND hwnd = korvel::win::AddWindow(record);

  // The hook and the procedure see the caller's arguments: the style still has WS_VISIBLE, and the
  // position and size may still be CW_USEDEFAULT.
  CREATESTRUCTA create{
      param, instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
      title, className, exStyle};
  CBT_CREATEWNDA notice{&create, nullptr};
  // A refused window has not had WM_CREATE, so it is removed directly, without WM_DESTROY.
  if (korvel::win::RaiseCbtHook(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd),
                                reinterpret_cast<LPARAM>(&notice)) != 0) {
    korvel::win::RemoveWindow(hwnd);
    return nullptr;
  }
  // From here on the procedure knows the window, so a failure takes the full path with WM_DESTROY
  // and WM_NCDESTROY.
  if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if ((style & WS_VISIBLE) != 0 && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
  // The hook's, the procedure's or the backend's code may have destroyed the window during
  // creation.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  const std::optional<WindowRecord> record = korvel::win::WindowOrError(hwnd);
  if (!record) return FALSE;
  // The destroying mark makes a nested call for the same window fail, for example one from its own
  // WM_DESTROY handler.
  if (record->thread != GetCurrentThreadId() || record->destroying) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (korvel::win::RaiseCbtHook(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0) != 0) {
    return FALSE;
  }
  // Set only after the hook has agreed, so that a refused window can be destroyed later. Owned
  // windows go next, before WM_DESTROY; children go after it, so the procedure can still reach
  // them while handling WM_DESTROY.
  korvel::win::ModifyWindow(hwnd, [](WindowRecord& w) { w.destroying = true; });
  destroyAll(korvel::win::WindowsWhere(
      [&](const WindowRecord& w) { return !w.IsChild() && w.owner == hwnd; }));
  if (GetActiveWindow() == hwnd) korvel::win::ExchangeActiveWindow(record->thread, nullptr);
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  destroyAll(korvel::win::WindowsWhere(
      [&](const WindowRecord& w) { return w.IsChild() && w.parent == hwnd; }));
  SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
  // The backend as it is now: the procedure may have attached or detached one.
  const std::optional<WindowRecord> last = LookUpWindow(hwnd);
  // Removed before the backend hears of it: in the destroyed callback the handle is no longer a
  // window, so the call uses the copy taken above.
  korvel::win::RemoveWindow(hwnd);
  if (last) korvel::win::CallBackend(*last, &KorvelWindowBackend::destroyed);
  return TRUE;
}
