/*
 * Disables the thread's other windows for as long as an object lives, as modal windows need.
 */
#include "task_windows.h"

namespace vcl {

namespace {

BOOL Collect(HWND hwnd, LPARAM lParam) {
  auto& self = *reinterpret_cast<std::pair<HWND, std::vector<HWND>*>*>(lParam);
  // Windows disabled already are left out, so an inner object does not enable what an outer one
  // disabled.
  if (hwnd != self.first && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    self.second->push_back(hwnd);
  }
  return TRUE;
}

}  // namespace

TaskWindowsDisabled::TaskWindowsDisabled(HWND except) : fExcept(except) {
  std::pair<HWND, std::vector<HWND>*> walk{fExcept, &fWindows};
  EnumThreadWindows(GetCurrentThreadId(), &Collect, reinterpret_cast<LPARAM>(&walk));
  for (HWND hwnd : fWindows) EnableWindow(hwnd, FALSE);
}

TaskWindowsDisabled::~TaskWindowsDisabled() {
  for (HWND hwnd : fWindows) {
    if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
  }
}

}  // namespace vcl
