// The manager's source-selection dialog on a running GUI: modal to the
// window given, run in the platform's message loop so that the thread's
// messages keep being dispatched while it is open.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "win/types.h"

namespace korvel::dsm {

// names is not empty; defaultIndex is below its size. Nothing = cancelled.
std::optional<size_t> RunSelectDialog(const std::vector<std::string>& names, size_t defaultIndex,
                                      HWND parent);

}  // namespace korvel::dsm
