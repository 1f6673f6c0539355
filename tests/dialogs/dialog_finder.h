// Finding the dialogs as a person sees them: visible top-level widgets.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVariant>

#include "qtwin/gui.h"
#include "win/types.h"

namespace korvel::test {

// Hidden top-level widgets are in the toolkit's list too, so visibility is checked. The title must
// match exactly; the result is null when no dialog fits.
inline QDialog* VisibleDialog(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog != nullptr && dialog->isVisible() && dialog->windowTitle() == title) return dialog;
  }
  return nullptr;
}

// Searches nested children as well and compares the whole text, including any "&" mnemonic.
inline QPushButton* ButtonOf(const QWidget& dialog, const QString& text) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

// The platform window a dialog stands for.
inline HWND WindowOf(const QWidget& dialog) {
  // Without the property the conversion yields 0, so the result is a null handle.
  return reinterpret_cast<HWND>(dialog.property(qtwin::kWindowHandleProperty).toULongLong());
}

// True means that the button was found and clicked, not that it reacted: a disabled button also
// gives true.
inline bool Click(const QWidget& dialog, const QString& text) {
  QPushButton* button = ButtonOf(dialog, text);
  if (button == nullptr) return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

}  // namespace korvel::test
