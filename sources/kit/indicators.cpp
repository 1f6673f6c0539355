#include "sources/kit/indicators.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>

#include "qtwin/dialog_window.h"
#include "qtwin/gui.h"
#include "qtwin/input_guard.h"
#include "qtwin/modal_dialog.h"
#include "win/message.h"
#include "win/window.h"

namespace korvel::source {
namespace {

using Clock = std::chrono::steady_clock;

// A caption and a dialog frame, so that a centring hook takes it for a dialog.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr char kTitle[] = "Scanning";
// A scan shorter than this shows no window.
constexpr auto kShowAfter = std::chrono::milliseconds(500);
// Often enough that the windows paint and Cancel answers at once.
constexpr auto kEventsEvery = std::chrono::milliseconds(15);

bool QuitPending() {
  MSG quit{};
  return PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

class ProgressWindow final : public Indicators {
 public:
  ProgressWindow(const std::string& deviceName, HWND parent)
      : fWindow("KorvelScanProgress", kStyle, parent),
        fInput(fWindow.Dialog()),
        fStarted(Clock::now()) {
    QDialog* dialog = fWindow.Dialog();
    auto* name = new QLabel(QString::fromStdString(deviceName), dialog);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    fPage = new QLabel(dialog);
    fPage->hide();
    fBar = new QProgressBar(dialog);
    fBar->setRange(0, 0);
    fMessage = new QLabel(dialog);
    fMessage->setWordWrap(true);
    fMessage->hide();
    fButton = new QPushButton("Cancel", dialog);
    QObject::connect(fButton, &QPushButton::clicked, dialog, &QDialog::reject);
    // Cancel, Esc and the title bar's close button all reject.
    QObject::connect(dialog, &QDialog::rejected, dialog, [this] { fCancelled = true; });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(fButton);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(name);
    layout->addWidget(fPage);
    layout->addWidget(fBar);
    layout->addWidget(fMessage);
    layout->addLayout(buttons);
    dialog->setMinimumWidth(360);
  }

  void StartImage(uint32_t page) override {
    if (fWindow.Dialog() == nullptr) return;
    fPage->setVisible(page > 0);
    fPage->setText(QString("Page %1").arg(page));
    fBar->setRange(0, 0);
    GoesOn(0, -1);
  }

  bool GoesOn(int32_t rows, int32_t total) override {
    QDialog* dialog = fWindow.Dialog();
    if (dialog == nullptr) return !Cancelled();
    if (total > 0) {
      fBar->setRange(0, total);
      fBar->setValue(std::min(rows, total));
    } else {
      fBar->setRange(0, 0);
    }
    Waits();
    return !Cancelled();
  }

  void Waits() override {
    if (fWindow.Dialog() == nullptr) return;
    const Clock::time_point now = Clock::now();
    if (!fShown && now - fStarted >= kShowAfter) {
      fShown = true;
      fWindow.Show(kTitle);
    }
    if (now - fLastEvents >= kEventsEvery) {
      fLastEvents = now;
      QCoreApplication::processEvents();
    }
  }

  bool Cancelled() override {
    // The application told to quit (its main window closed) cancels as well,
    // also when the quit came just before the scan's first request: the
    // application is ending either way.
    if (QuitPending()) fCancelled = true;
    return fCancelled || fWindow.Dialog() == nullptr;
  }

  void ShowFailure(const std::string& text) override {
    QDialog* dialog = fWindow.Dialog();
    if (dialog == nullptr) return;
    QObject::disconnect(fButton, nullptr, dialog, nullptr);
    fButton->setText("OK");
    fButton->setDefault(true);
    QObject::connect(fButton, &QPushButton::clicked, dialog, &QDialog::accept);
    fBar->hide();
    fMessage->setText(QString::fromStdString(text));
    fMessage->show();
    dialog->adjustSize();
    qtwin::RunModal(fWindow, kTitle);
  }

 private:
  qtwin::DialogWindow fWindow;
  // The application's windows take no input while the scan runs.
  const qtwin::InputOnlyFor fInput;
  const Clock::time_point fStarted;
  Clock::time_point fLastEvents{};
  bool fShown = false;
  bool fCancelled = false;
  // Owned by the dialog.
  QLabel* fPage = nullptr;
  QProgressBar* fBar = nullptr;
  QLabel* fMessage = nullptr;
  QPushButton* fButton = nullptr;
};

}  // namespace

std::unique_ptr<Indicators> MakeIndicators(const std::string& deviceName, HWND parent) {
  if (!qtwin::GuiRunning()) return nullptr;
  return std::make_unique<ProgressWindow>(deviceName, parent);
}

}  // namespace korvel::source
