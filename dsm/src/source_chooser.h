// The choice behind MSG_USERSELECT: the selection dialog when a GUI
// application runs and KORVEL_DSM_USERSELECT is not set; otherwise the choice
// is steered by it: unset or "default" picks the default source, "cancel" or
// "none" cancels, any other value picks the source of that product name
// (cancel when none).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "win/types.h"

namespace korvel::dsm {

// names is not empty; defaultIndex is below its size. Nothing = cancelled.
std::optional<size_t> ChooseSource(const std::vector<std::string>& names, size_t defaultIndex,
                                   HWND parent);

// The choice without a dialog.
std::optional<size_t> ChooseSourceWithoutGui(const std::vector<std::string>& names,
                                             size_t defaultIndex);

}  // namespace korvel::dsm
