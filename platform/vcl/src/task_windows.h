// The top-level windows of the thread that a modal window disables.
#pragma once

#include <vector>

#include "win/window.h"

namespace vcl {

// Disables every visible and enabled top-level window of the calling thread
// except one, and enables them again when it goes.
class TaskWindowsDisabled {
 public:
  explicit TaskWindowsDisabled(HWND except);
  ~TaskWindowsDisabled();
  TaskWindowsDisabled(const TaskWindowsDisabled&) = delete;
  TaskWindowsDisabled& operator=(const TaskWindowsDisabled&) = delete;

 private:
  HWND fExcept;
  std::vector<HWND> fWindows;
};

}  // namespace vcl
