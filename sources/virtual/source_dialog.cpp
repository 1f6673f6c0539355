#include "sources/virtual/source_dialog.h"

#include <utility>

#include "qtwin/gui.h"
#include "sources/virtual/scan_dialog.h"

namespace vscan {
namespace {

// The user the profile describes: presses its button at once and closes the
// dialog when the transfers are over.
class ScriptedDialog final : public SourceDialog {
 public:
  void Open(const DeviceProfile& profile, bool settingsOnly, Answer answer) override {
    fAnswer = std::move(answer);
    fAnswer(settingsOnly ? profile.settingsDialogAction : profile.dialogAction);
  }
  void TransfersEnded() override {
    if (fAnswer) fAnswer(DialogAction::cancel);
  }

 private:
  Answer fAnswer;
};

SourceDialogFactory& Factory() {
  static SourceDialogFactory factory;
  return factory;
}

}  // namespace

void SetSourceDialogFactory(SourceDialogFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<SourceDialog> MakeSourceDialog(HWND parent) {
  if (Factory()) return Factory()();
  if (korvel::qtwin::GuiRunning()) return MakeScanDialog(parent);
  return std::make_unique<ScriptedDialog>();
}

}  // namespace vscan
