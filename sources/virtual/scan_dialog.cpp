#include "sources/virtual/scan_dialog.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "qtwin/dialog_window.h"
#include "qtwin/gui.h"
#include "qtwin/scan_buttons.h"
#include "win/window.h"

namespace vscan {
namespace {

// A caption and a dialog frame, so that a centring hook takes it for a dialog.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

class ScanDialog final : public SourceDialog {
 public:
  explicit ScanDialog(HWND parent) : fWindow("KorvelVirtualScanner", kStyle, parent) {}

  void Open(const DeviceProfile& profile, bool settingsOnly, Answer answer) override {
    QDialog* dialog = fWindow.Dialog();
    if (dialog == nullptr) return;
    fAnswer = std::move(answer);
    fSettingsOnly = settingsOnly;
    fProgress = new QProgressBar(dialog);
    fProgress->setRange(0, 0);  // the source does not know how far along it is
    fProgress->setTextVisible(false);
    fProgress->hide();
    const auto [confirm, buttons] = korvel::qtwin::MakeScanButtons(
        dialog, settingsOnly, [this] { Confirm(); }, [this] { fAnswer(DialogAction::cancel); });
    fConfirm = confirm;
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(fProgress);
    layout->addLayout(buttons);
    dialog->setMinimumWidth(320);
    fWindow.Show(profile.productName);
  }

  void TransfersEnded() override {
    if (fProgress == nullptr || fWindow.Dialog() == nullptr) return;
    fProgress->hide();
    fConfirm->setEnabled(true);
  }

 private:
  void Confirm() {
    if (fSettingsOnly) {
      fAnswer(DialogAction::ok);
      return;
    }
    fConfirm->setEnabled(false);
    fProgress->show();
    fAnswer(DialogAction::scan);
  }

  korvel::qtwin::DialogWindow fWindow;
  Answer fAnswer;
  bool fSettingsOnly = false;
  // Owned by the dialog.
  QProgressBar* fProgress = nullptr;
  QPushButton* fConfirm = nullptr;
};

}  // namespace

std::unique_ptr<SourceDialog> MakeScanDialog(HWND parent) {
  if (!korvel::qtwin::GuiRunning()) return nullptr;
  return std::make_unique<ScanDialog>(parent);
}

}  // namespace vscan
