// Watching the progress window a source shows while it scans.
#pragma once

#include <QLabel>
#include <QTimer>
#include <functional>

#include "dialog_finder.h"

namespace korvel::test {

inline constexpr char kProgressTitle[] = "Scanning";

// Looks for the progress window every few milliseconds while a transfer
// runs (the source processes the toolkit's events meanwhile), notes what it
// says, and presses `button` once the window offers it.
class Watcher {
 public:
  explicit Watcher(const char* button = nullptr, std::function<void(QDialog&)> look = nullptr)
      : fButton(button), fLook(std::move(look)) {
    QObject::connect(&fTimer, &QTimer::timeout, [this] { Look(); });
    fTimer.start(10);
  }

  bool Seen() const { return fSeen; }
  QString Texts() const { return fTexts; }

 private:
  void Look() {
    QDialog* dialog = VisibleDialog(kProgressTitle);
    if (dialog == nullptr) return;
    fSeen = true;
    fTexts.clear();
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
      if (label->isVisible()) fTexts += label->text() + "\n";
    }
    if (fLook) fLook(*dialog);
    if (fButton != nullptr && Click(*dialog, fButton)) fTimer.stop();
  }

  const char* fButton;
  std::function<void(QDialog&)> fLook;
  QTimer fTimer;
  bool fSeen = false;
  QString fTexts;
};

}  // namespace korvel::test
