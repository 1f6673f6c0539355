#include "sources/virtual/source_dialog.h"

#include <utility>

#include "sources/virtual/scan_dialog.h"
#include "win/message.h"

namespace vscan {
namespace {

// The user the profile describes: presses its button at once, Scan again
// after each batch until the profile's scans are done, then closes the
// dialog unless the application is to close it.
class ScriptedDialog final : public SourceDialog {
 public:
  ScriptedDialog() = default;
  ScriptedDialog(const ScriptedDialog&) = delete;
  ScriptedDialog& operator=(const ScriptedDialog&) = delete;
  ~ScriptedDialog() override { StopWaiting(); }

  void Open(const DeviceProfile& profile, UserSettings&, bool settingsOnly,
            Answer answer) override {
    fAnswer = std::move(answer);
    fScansLeft = settingsOnly ? 0 : profile.dialogScans - 1;
    fUserCloses = profile.dialogCloser == DialogCloser::user;
    fAnswer(settingsOnly ? profile.settingsDialogAction : profile.dialogAction);
  }
  void TransfersEnded() override {
    if (!fAnswer) return;
    if (fScansLeft > 0) {
      --fScansLeft;
      WaitForIdle();
    } else if (fUserCloses) {
      fAnswer(DialogAction::cancel);
    }
  }

 private:
  // The next Scan comes when the application waits for messages again, as a
  // person's would: a notice posted while the application still ends the
  // batch would be taken off the queue with the batch's leftovers.
  void WaitForIdle() {
    static constexpr KorvelMessagePump kPump{&ScriptedDialog::OnIdle, nullptr};
    KorvelSetMessagePump(&kPump, this);
    fWaiting = true;
  }
  void StopWaiting() {
    if (!fWaiting) return;
    KorvelSetMessagePump(nullptr, nullptr);
    fWaiting = false;
  }
  static void OnIdle(void* context, BOOL mayBlock) {
    if (!mayBlock) return;
    auto* self = static_cast<ScriptedDialog*>(context);
    self->StopWaiting();
    self->fAnswer(DialogAction::scan);
  }

  Answer fAnswer;
  int32_t fScansLeft = 0;
  bool fUserCloses = true;
  bool fWaiting = false;
};

SourceDialogFactory& Factory() {
  static SourceDialogFactory factory;
  return factory;
}

}  // namespace

void SetSourceDialogFactory(SourceDialogFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<SourceDialog> MakeSourceDialog(HWND parent) {
  if (Factory()) return Factory()();
  if (std::unique_ptr<SourceDialog> dialog = MakeScanDialog(parent)) return dialog;
  return std::make_unique<ScriptedDialog>();
}

}  // namespace vscan
