#include "window_registry.h"

#include <map>
#include <mutex>
#include <unordered_map>

#include "handle_ids.h"

namespace korvel::win {
namespace {

struct Registry {
  std::mutex mutex;
  // Ordered by handle, and handles grow: creation order.
  std::map<uintptr_t, WindowRecord> windows;
  std::unordered_map<DWORD, HWND> active;
  HandleIds ids{0x2};
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

HWND AddWindow(WindowRecord record) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const uintptr_t id = r.ids.Next();
  record.handle = HandleOf<HWND>(id);
  r.windows.emplace(id, std::move(record));
  return HandleOf<HWND>(id);
}

void RemoveWindow(HWND hwnd) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.windows.erase(IdOf(hwnd));
  for (auto& [thread, active] : r.active) {
    if (active == hwnd) active = nullptr;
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

HWND ActiveWindowOf(DWORD thread) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.active.find(thread);
  return it == r.active.end() ? nullptr : it->second;
}

HWND ExchangeActiveWindow(DWORD thread, HWND hwnd) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  HWND& active = r.active[thread];
  HWND previous = active;
  active = hwnd;
  return previous;
}

std::optional<WindowRecord> WindowOrError(HWND hwnd) {
  std::optional<WindowRecord> record = LookUpWindow(hwnd);
  if (!record) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return record;
}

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
