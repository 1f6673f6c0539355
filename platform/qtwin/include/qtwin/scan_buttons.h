// The buttons of a data source's own dialog: Scan (OK in settings-only
// mode), the default, and Cancel; Cancel, Esc and the title bar's close
// button all reject the dialog.
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <functional>

namespace korvel::qtwin {

struct ScanButtons {
  QPushButton* confirm;  // Scan or OK
  QHBoxLayout* row;      // for the dialog's layout
};

ScanButtons MakeScanButtons(QDialog* dialog, bool settingsOnly, std::function<void()> confirmed,
                            std::function<void()> rejected);

}  // namespace korvel::qtwin
