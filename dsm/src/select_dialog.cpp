#include "select_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "qtwin/dialog_window.h"
#include "win/message.h"
#include "win/window.h"

namespace korvel::dsm {
namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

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

// The platform's loop until the dialog is done. WM_QUIT ends it too and is
// posted again for the loop around it.
void RunUntilFinished(const bool& finished) {
  MSG msg{};
  while (!finished) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (got < 0) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace

std::optional<size_t> RunSelectDialog(const std::vector<std::string>& names, size_t defaultIndex,
                                      HWND parent) {
  qtwin::DialogWindow window("KorvelSelectSource", kStyle, parent);
  QDialog& dialog = *window.Dialog();
  dialog.setWindowModality(dialog.parentWidget() != nullptr ? Qt::WindowModal
                                                            : Qt::ApplicationModal);
  QListWidget* list = AddSourceList(dialog, names, defaultIndex);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(list);
  layout->addLayout(AddButtons(dialog));

  // Done when the user answered, or when the dialog went with its Qt parent.
  // The receiver goes first, and with it the connections to this frame.
  bool finished = false;
  QObject receiver;
  const auto finish = [&finished] {
    finished = true;
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
  };
  QObject::connect(&dialog, &QDialog::finished, &receiver, finish);
  QObject::connect(&dialog, &QObject::destroyed, &receiver, finish);
  const HWND activeBefore = GetActiveWindow();
  window.Show("Select Source");
  RunUntilFinished(finished);
  if (activeBefore != nullptr && IsWindow(activeBefore)) SetActiveWindow(activeBefore);
  if (window.Dialog() == nullptr || dialog.result() != QDialog::Accepted ||
      list->currentRow() < 0) {
    return std::nullopt;
  }
  return static_cast<size_t>(list->currentRow());
}

}  // namespace korvel::dsm
