/*
 * Runs the modal "save as" dialog. Execute splits the filter text into types, fills a toolkit
 * dialog from them and the stored properties, and shows it over its opener. It then runs the
 * platform's message loop until the dialog's finished signal sets a flag and wakes the loop. Only
 * an accepted dialog writes back the file name and filter index.
 */
#include "vcl/dialogs.h"

#include <QFileDialog>
#include <QFileInfo>

#include "message_loop.h"
#include "task_windows.h"
#include "vcl/application.h"
#include "window_owner.h"

namespace {

struct TFileType {
  QString description;
  QStringList extensions;  // without "*."
};

// Reads the parts in pairs and drops a last one without a partner: "Text|*.txt;*.log|All" gives
// one type, Text, with txt and log.
std::vector<TFileType> ParseFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  std::vector<TFileType> types;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    TFileType type{parts[i], {}};
    for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      type.extensions << QString(pattern).remove(QStringLiteral("*."));
    }
    types.push_back(type);
  }
  return types;
}

QString NameFilter(const TFileType& type) {
  QStringList patterns;
  for (const QString& ext : type.extensions) patterns << "*." + ext;
  return type.description + " (" + patterns.join(' ') + ")";
}

// The type whose extension the name ends in, else the chosen one.
size_t TypeOfName(const QString& path, const std::vector<TFileType>& types, size_t chosen) {
  const QString suffix = QFileInfo(path).suffix();
  // The chosen type is tried first, so an extension listed under several types keeps the user's
  // choice.
  if (chosen < types.size() && types[chosen].extensions.contains(suffix, Qt::CaseInsensitive)) {
    return chosen;
  }
  for (size_t i = 0; i < types.size(); ++i) {
    if (types[i].extensions.contains(suffix, Qt::CaseInsensitive)) return i;
  }
  return chosen;
}

// A name typed without extension gets the chosen type's, before the dialog
// asks whether to replace an existing file.
void FollowTypeWithSuffix(QFileDialog& dialog, const std::vector<TFileType>& types,
                          const QStringList& filters) {
  const auto update = [&dialog, &types, filters](const QString& filter) {
    // An unlisted filter gives -1, which as size_t exceeds every index, so the bounds check below
    // clears the suffix.
    const auto i = static_cast<size_t>(filters.indexOf(filter));
    dialog.setDefaultSuffix(i < types.size() && !types[i].extensions.isEmpty()
                                ? types[i].extensions.first()
                                : QString());
  };
  // The slot holds a reference to the types, so they must outlive the dialog; Execute declares
  // them before it.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, update);
  // Covers the type selected before the connection existed, so Execute must select its filter
  // first.
  update(dialog.selectedNameFilter());
}

// Over the form it was opened from, and kept above it by the window manager.
void ShowAbove(QDialog& dialog) {
  QWidget* window = vcl::OpenerOf(dialog);
  vcl::KeepAbove(dialog, window);
  if (window != nullptr && window->windowHandle() != nullptr) {
    dialog.adjustSize();
    QRect place(QPoint(0, 0), dialog.size());
    place.moveCenter(window->frameGeometry().center());
    dialog.move(place.topLeft());
  }
  dialog.show();
}

}  // namespace

bool TSaveDialog::Execute() {
  const std::vector<TFileType> types = ParseFilter(fFilter);
  QStringList filters;
  for (const TFileType& type : types) filters << NameFilter(type);

  QFileDialog dialog(nullptr, QString::fromStdString(fTitle), QString::fromStdString(fInitialDir));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(filters);
  // Values below 1 count as 1. An index past the last type, such as 3 of 2, selects nothing here.
  const auto index = static_cast<size_t>(std::max(fFilterIndex, 1) - 1);
  if (index < types.size()) dialog.selectNameFilter(filters[static_cast<qsizetype>(index)]);
  if (!fFileName.empty()) dialog.selectFile(QString::fromStdString(fFileName));
  FollowTypeWithSuffix(dialog, types, filters);
  dialog.setWindowModality(Qt::ApplicationModal);

  bool finished = false;
  QObject::connect(&dialog, &QDialog::finished, &dialog, [&finished] {
    finished = true;
    vcl::WakeMessageLoop();
  });
  {
    const HWND active = GetActiveWindow();
    ShowAbove(dialog);
    vcl::TaskWindowsDisabled disabled(nullptr);
    vcl::RunMessageLoopUntil([&finished] { return finished; });
    // Handlers run by the loop may have destroyed the window that was active before.
    if (active != nullptr && IsWindow(active)) SetActiveWindow(active);
  }
  // If the loop ended before the dialog finished, the result is still Rejected and the properties
  // stay unchanged.
  if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  const QString path = dialog.selectedFiles().first();
  const size_t type =
      TypeOfName(path, types, static_cast<size_t>(filters.indexOf(dialog.selectedNameFilter())));
  fFileName = path.toStdString();
  if (type < types.size()) fFilterIndex = static_cast<int32_t>(type + 1);
  return true;
}
