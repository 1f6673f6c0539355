/*
 * Builds a modal dialog around a list widget, runs it and hands back the raw device string of the
 * selected row. Each row shows the parsed name but carries the raw string as item data, which is
 * what the caller receives. The selection alone decides whether OK is enabled and what is
 * returned.
 */
#include "device_list_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "acquire/raw_device_string.h"
#include "qtwin/modal_dialog.h"

namespace kvview {
namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

// The two general kinds leave the switch and share the computer icon below it.
QIcon GlyphOf(TKVAcquireDeviceType type) {
  QStyle* style = QApplication::style();
  switch (type) {
    case kvadScanner:
      return style->standardIcon(QStyle::SP_DesktopIcon);
    case kvadCamera:
      return style->standardIcon(QStyle::SP_DialogOpenButton);
    case kvadDrive:
      return style->standardIcon(QStyle::SP_DriveHDIcon);
    case kvadDevice:
    case kvadUnknown:
      break;
  }
  return style->standardIcon(QStyle::SP_ComputerIcon);
}

// One row per raw device string; the string itself rides along as data.
void FillList(QListWidget& widget, const TKVDeviceList& list) {
  for (int32_t i = 0; i < list.Items.Count(); ++i) {
    const std::string raw = list.Items.Strings(i);
    const TKVAcquireSource source = SourceFromRawDeviceStr(raw);
    auto* item = new QListWidgetItem(QString::fromStdString(source.Name), &widget);
    // An entry without an API has no device kind worth showing and stays without an icon.
    if (source.Api != kvaNone) item->setIcon(GlyphOf(source.DeviceType));
    item->setData(Qt::UserRole, QString::fromStdString(raw));
  }
  // An index outside the list, such as -1 or 3 with three rows, selects nothing, and OK then
  // starts disabled.
  if (list.Selected >= 0 && list.Selected < widget.count()) widget.setCurrentRow(list.Selected);
}

}  // namespace

bool RunDeviceListDialog(const TKVDeviceList& list, HWND owner, std::string& chosen) {
  korvel::qtwin::DialogWindow window("TKVAcquireForm", kStyle, owner);
  QDialog& dialog = *window.Dialog();
  auto* label = new QLabel("Select an acquisition device:", &dialog);
  auto* devices = new QListWidget(&dialog);
  FillList(*devices, list);
  auto* ok = new QPushButton("OK", &dialog);
  auto* cancel = new QPushButton("Cancel", &dialog);
  ok->setDefault(true);
  // The list's keyboard cursor lands on the first row when the list takes the
  // focus; only a selected entry counts as a choice.
  auto chosenItem = [devices] {
    const QList<QListWidgetItem*> selected = devices->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
  };
  // The list was filled before the signal below is connected, so the initial state has to be set
  // by hand.
  ok->setEnabled(chosenItem() != nullptr);
  QObject::connect(devices, &QListWidget::itemSelectionChanged,
                   [ok, chosenItem] { ok->setEnabled(chosenItem() != nullptr); });
  // A double click closes the dialog without going through OK, so the selection is checked again
  // after the run.
  QObject::connect(devices, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(label);
  layout->addWidget(devices);
  layout->addLayout(buttons);

  if (!korvel::qtwin::RunModal(window, "Select Acquire Device")) return false;
  // The widgets belong to the dialog, so the item is read while window still exists. On every
  // false return chosen keeps its old value.
  const QListWidgetItem* item = chosenItem();
  if (item == nullptr) return false;
  chosen = item->data(Qt::UserRole).toString().toStdString();
  return true;
}

}  // namespace kvview
