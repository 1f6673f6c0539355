/*
 * Builds the two buttons in a row pushed to the right; the row has no parent until the caller adds
 * it to a layout.
 */
#include "qtwin/scan_buttons.h"

#include <utility>

namespace korvel::qtwin {

ScanButtons MakeScanButtons(QDialog* dialog, bool settingsOnly, std::function<void()> confirmed,
                            std::function<void()> rejected) {
  auto* confirm = new QPushButton(settingsOnly ? "OK" : "Scan", dialog);
  confirm->setDefault(true);
  auto* cancel = new QPushButton("Cancel", dialog);
  // Nothing here accepts the dialog: confirmed has to, if it should close.
  QObject::connect(confirm, &QPushButton::clicked, dialog, std::move(confirmed));
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(dialog, &QDialog::rejected, dialog, std::move(rejected));
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(confirm);
  row->addWidget(cancel);
  return {confirm, row};
}

}  // namespace korvel::qtwin
