/*
 * Shows a list of source names in a modal dialog and turns the user's pick into an index into
 * those names. Rows are added in the order of the names, so the list's current row is the index
 * itself. OK and a double click accept the dialog, Cancel rejects it, and the row is read only
 * after the modal loop has ended.
 */
#include "select_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "qtwin/modal_dialog.h"

namespace korvel::dsm {
namespace {

// A fixed dialog frame: a close box, no minimise, maximise or sizing.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

void UseFixedFrame(QDialog& dialog) {
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                        Qt::MSWindowsFixedSizeDialogHint);
  // Needs the dialog's layout to be set already, as layout() is null before that. The constraint
  // holds the dialog at its size hint.
  dialog.layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QListWidget* AddSourceList(QDialog& dialog, const std::vector<std::string>& names,
                           size_t defaultIndex) {
  auto* list = new QListWidget(&dialog);
  for (const std::string& name : names) list->addItem(QString::fromStdString(name));
  list->setCurrentRow(static_cast<int>(defaultIndex));
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  return list;
}

QHBoxLayout* AddButtons(QDialog& dialog) {
  auto* ok = new QPushButton("OK", &dialog);
  auto* cancel = new QPushButton("Cancel", &dialog);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

}  // namespace

std::optional<size_t> RunSelectDialog(const std::vector<std::string>& names, size_t defaultIndex,
                                      HWND parent) {
  qtwin::DialogWindow window("KorvelSelectSource", kStyle, parent);
  QDialog& dialog = *window.Dialog();
  auto* label = new QLabel("Sources:", &dialog);
  QListWidget* list = AddSourceList(dialog, names, defaultIndex);
  label->setBuddy(list);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(label);
  layout->addWidget(list);
  layout->addLayout(AddButtons(dialog));
  UseFixedFrame(dialog);
  // An accepted dialog with no current row counts as cancelled, since the -1 from currentRow()
  // would turn into a huge size_t.
  if (!qtwin::RunModal(window, "Select Source") || list->currentRow() < 0) return std::nullopt;
  return static_cast<size_t>(list->currentRow());
}

}  // namespace korvel::dsm
