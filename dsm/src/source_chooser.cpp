/*
 * Picks one of the given names, by dialog or by an environment setting, and returns its index.
 */
#include "source_chooser.h"

#include <algorithm>
#include <cstdlib>

#include "qtwin/gui.h"
#include "select_dialog.h"

namespace korvel::dsm {
namespace {

constexpr char kSetting[] = "KORVEL_DSM_USERSELECT";

}  // namespace

std::optional<size_t> ChooseSource(const std::vector<std::string>& names, size_t defaultIndex,
                                   HWND parent) {
  // A script's or a test's setting wins over the dialog.
  if (std::getenv(kSetting) == nullptr && qtwin::GuiRunning()) {
    return RunSelectDialog(names, defaultIndex, parent);
  }
  return ChooseSourceWithoutGui(names, defaultIndex);
}

std::optional<size_t> ChooseSourceWithoutGui(const std::vector<std::string>& names,
                                             size_t defaultIndex) {
  const char* setting = std::getenv(kSetting);
  const std::string choice = setting == nullptr ? std::string() : std::string(setting);
  // A setting that is present but empty picks the default without a dialog, since ChooseSource
  // tests only for its presence.
  if (choice.empty() || choice == "default") return defaultIndex;
  if (choice == "cancel" || choice == "none") return std::nullopt;
  // The match is exact and the first one counts: with names A and B, the value B gives 1.
  auto it = std::find(names.begin(), names.end(), choice);
  if (it == names.end()) return std::nullopt;
  return static_cast<size_t>(it - names.begin());
}

}  // namespace korvel::dsm
