#include "sources/sane/dialog.h"

#include "qtwin/gui.h"

namespace ksane {
namespace {

class ImmediateUser final : public SourceDialog {
 public:
  void Open(const std::string&, OptionSet&, bool settingsOnly, Answer answer) override {
    // The answer arrives before Open returns.
    answer(settingsOnly ? DialogAction::ok : DialogAction::scan);
  }
  void TransfersEnded() override {}
};

}  // namespace

std::unique_ptr<SourceDialog> MakeSourceDialog(HWND parent) {
  if (korvel::qtwin::GuiRunning()) return MakeOptionDialog(parent);
  return std::make_unique<ImmediateUser>();
}

}  // namespace ksane
