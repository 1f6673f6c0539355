/*
 * Holds the window records and, for each thread, its active and focus window, all behind one
 * mutex. Records leave as copies that do not follow later changes; a lasting change goes through
 * ModifyWindow. The callbacks of ModifyWindow and WindowsWhere run with the mutex held, so they
 * must not call the registry again, send messages or call a backend. Removing a window also clears
 * it from both per-thread tables.
 */
#include "window_registry.h"

#include <map>
#include <mutex>
#include <unordered_map>

#include "handle_ids.h"

namespace korvel::win {
namespace {

// A window of each thread: its active window, its focus.
using PerThread = std::unordered_map<DWORD, HWND>;

struct Registry {
  std::mutex mutex;
  // Ordered by handle, and handles grow: creation order.
  std::map<uintptr_t, WindowRecord> windows;
  PerThread active;
  PerThread focus;
  HandleIds ids{0x2};
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// The member pointer picks the active or the focus table, so both share this code. A thread
// without an entry gives null.
HWND windowOf(PerThread Registry::*table, DWORD thread) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const PerThread& windows = r.*table;
  auto it = windows.find(thread);
  return it == windows.end() ? nullptr : it->second;
}

HWND exchangeWindow(PerThread Registry::*table, DWORD thread, HWND hwnd) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // The subscript adds a null entry for a thread not seen before, so its previous window is null.
  HWND& current = (r.*table)[thread];
  HWND previous = current;
  current = hwnd;
  return previous;
}

}  // namespace

HWND AddWindow(WindowRecord record) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const uintptr_t id = r.ids.Next();
  // The id is both the map key and the source of the handle, so IdOf(handle) finds the record
  // again.
  record.handle = HandleOf<HWND>(id);
  r.windows.emplace(id, std::move(record));
  return HandleOf<HWND>(id);
}

void RemoveWindow(HWND hwnd) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.windows.erase(IdOf(hwnd));
  // Without this a thread could go on reporting a removed window as active or focused. The entries
  // stay with null, which windowOf returns just as for a missing entry.
  for (PerThread* table : {&r.active, &r.focus}) {
    for (auto& [thread, window] : *table) {
      if (window == hwnd) window = nullptr;
    }
  }
}

std::optional<WindowRecord> LookUpWindow(HWND hwnd) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.windows.find(IdOf(hwnd));
  if (it == r.windows.end()) return std::nullopt;
  return it->second;
}

bool ModifyWindow(HWND hwnd, const std::function<void(WindowRecord&)>& change) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.windows.find(IdOf(hwnd));
  if (it == r.windows.end()) return false;
  // Runs under the lock, so the callers in window_state.cpp note the old state here and send their
  // messages after the return.
  change(it->second);
  return true;
}

std::vector<HWND> WindowsWhere(const std::function<bool(const WindowRecord&)>& test) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<HWND> result;
  for (const auto& [id, record] : r.windows) {
    if (test(record)) result.push_back(record.handle);
  }
  return result;
}

HWND ActiveWindowOf(DWORD thread) { return windowOf(&Registry::active, thread); }

HWND ExchangeActiveWindow(DWORD thread, HWND hwnd) {
  return exchangeWindow(&Registry::active, thread, hwnd);
}

HWND FocusWindowOf(DWORD thread) { return windowOf(&Registry::focus, thread); }

HWND ExchangeFocusWindow(DWORD thread, HWND hwnd) {
  return exchangeWindow(&Registry::focus, thread, hwnd);
}

std::optional<WindowRecord> WindowOrError(HWND hwnd) {
  std::optional<WindowRecord> record = LookUpWindow(hwnd);
  if (!record) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return record;
}

// Adds the left and top of each parent up to the top-level window, which moves the rectangle and
// keeps its size. A child at {10, 10, 60, 30} in a top-level window whose corner is at (100, 200)
// gives {110, 210, 160, 230}. It takes the lock at each step, so it must not be called from a
// ModifyWindow callback.
RECT ScreenRect(const WindowRecord& record) {
  RECT rect = record.rect;
  for (HWND parent = record.IsChild() ? record.parent : nullptr; parent != nullptr;) {
    const std::optional<WindowRecord> up = LookUpWindow(parent);
    if (!up) break;
    rect.left += up->rect.left;
    rect.right += up->rect.left;
    rect.top += up->rect.top;
    rect.bottom += up->rect.top;
    parent = up->IsChild() ? up->parent : nullptr;
  }
  return rect;
}

}  // namespace korvel::win
