// Monitors: one primary 1920 x 1080 until a backend or a test sets others.
#include "win/monitor.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "handle_ids.h"
#include "win/window.h"

namespace {

using korvel::win::HandleOf;
using korvel::win::IdOf;

struct Monitor {
  HMONITOR handle;
  RECT bounds;
  RECT work;
};

// The list is never empty and its first entry is the primary monitor; callers use front() without
// a check.
struct Monitors {
  std::mutex mutex;
  korvel::win::HandleIds ids{0xA};
  std::vector<Monitor> list;

  Monitors() {
    const RECT screen{0, 0, 1920, 1080};
    list.push_back({HandleOf<HMONITOR>(ids.Next()), screen, screen});
  }
};

Monitors& monitors() {
  static Monitors instance;
  return instance;
}

// A copy, so that callers can search it and keep pointers into it without holding the lock.
std::vector<Monitor> snapshot() {
  Monitors& m = monitors();
  std::lock_guard lock(m.mutex);
  return m.list;
}

// For {0, 0, 100, 100} and {60, 50, 200, 200} this is 40 * 50 = 2000. Rectangles that only share
// an edge give 0.
int64_t overlap(const RECT& a, const RECT& b) {
  const int64_t width = std::min(a.right, b.right) - std::max(a.left, b.left);
  const int64_t height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return width > 0 && height > 0 ? width * height : 0;
}

// Squared distance from the rectangle to the monitor; 0 when they touch.
int64_t distance(const RECT& a, const RECT& b) {
  // At most one of the two gaps is positive. A right edge at 100 and a monitor starting at 130
  // give dx 30; with dy 40 the result is 2500. The square is enough for comparing.
  const int64_t dx = std::max<int64_t>({0, int64_t{b.left} - a.right, int64_t{a.left} - b.right});
  const int64_t dy = std::max<int64_t>({0, int64_t{b.top} - a.bottom, int64_t{a.top} - b.bottom});
  return dx * dx + dy * dy;
}

// The largest overlap wins, and the flags matter only when there is none.
HMONITOR fromRect(const RECT& rect, DWORD flags) {
  const std::vector<Monitor> list = snapshot();
  const Monitor* best = nullptr;
  int64_t bestArea = 0;
  for (const Monitor& monitor : list) {
    const int64_t area = overlap(rect, monitor.bounds);
    // Strictly greater, so the earlier monitor wins a tie and one without overlap is never chosen.
    if (area > bestArea) {
      best = &monitor;
      bestArea = area;
    }
  }
  if (best != nullptr) return best->handle;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return list.front().handle;
  if (flags != MONITOR_DEFAULTTONEAREST) return nullptr;
  return std::min_element(list.begin(), list.end(),
                          [&](const Monitor& a, const Monitor& b) {
                            return distance(rect, a.bounds) < distance(rect, b.bounds);
                          })
      ->handle;
}

}  // namespace

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT rect{};
  if (!GetWindowRect(hwnd, &rect)) {
    // Without a rectangle there is nothing to be nearest to, so the primary monitor stands in
    // unless null was asked for.
    return flags == MONITOR_DEFAULTTONULL ? nullptr : snapshot().front().handle;
  }
  // A window without area still lies at a point.
  if (rect.right <= rect.left) rect.right = rect.left + 1;
  if (rect.bottom <= rect.top) rect.bottom = rect.top + 1;
  return fromRect(rect, flags);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return fromRect(*rect, flags);
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
  // Right and bottom are exclusive, so a point becomes a rectangle of one pixel. With monitors at
  // 0 to 1920 and 1920 to 3840, x = 1920 lies on the second.
  return fromRect(RECT{pt.x, pt.y, pt.x + 1, pt.y + 1}, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) {
  // The caller must fill in cbSize before the call; a larger size is accepted.
  if (info == nullptr || info->cbSize < sizeof(MONITORINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::vector<Monitor> list = snapshot();
  for (size_t i = 0; i < list.size(); ++i) {
    if (IdOf(list[i].handle) != IdOf(monitor)) continue;
    info->rcMonitor = list[i].bounds;
    info->rcWork = list[i].work;
    info->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

int GetSystemMetrics(int index) {
  const RECT primary = snapshot().front().bounds;
  switch (index) {
    case SM_CXSCREEN:
      return primary.right - primary.left;
    case SM_CYSCREEN:
      return primary.bottom - primary.top;
    default:
      return 0;
  }
}

// Replaces the whole list; bounds[0] becomes the primary. The new monitors get new ids, so older
// handles then fail in GetMonitorInfoA: the default 0x1A gives way to 0x2A, 0x3A and so on.
void KorvelSetMonitors(const RECT* bounds, const RECT* work, int count) {
  Monitors& m = monitors();
  std::lock_guard lock(m.mutex);
  // Leaves the current list in place, which keeps it from becoming empty.
  if (bounds == nullptr || count <= 0) return;
  m.list.clear();
  for (int i = 0; i < count; ++i) {
    m.list.push_back({HandleOf<HMONITOR>(m.ids.Next()), bounds[i], work ? work[i] : bounds[i]});
  }
}
