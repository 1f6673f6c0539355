/*
 * Finds the widget that stands for a platform window by comparing handles stored as a widget
 * property, climbing from a window to its parents and owners until one matches.
 */
#include "qtwin/gui.h"

#include <QApplication>
#include <QVariant>
#include <cstdint>

#include "win/window.h"

namespace korvel::qtwin {
namespace {

QWidget* WidgetOf(HWND hwnd) {
  const auto handle = static_cast<qulonglong>(reinterpret_cast<uintptr_t>(hwnd));
  for (QWidget* widget : QApplication::allWidgets()) {
    const QVariant value = widget->property(kWindowHandleProperty);
    // A widget without the property gives an invalid value, which would otherwise convert to 0 and
    // match a null handle.
    if (value.isValid() && value.toULongLong() == handle) return widget;
  }
  return nullptr;
}

// The parent of a child window, else the owner of a top-level one.
HWND Above(HWND hwnd) {
  if (const HWND parent = GetParent(hwnd)) return parent;
  return GetWindow(hwnd, GW_OWNER);
}

}  // namespace

bool GuiRunning() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QWidget* WidgetWindowOf(HWND hwnd) {
  // A handle that is no longer a window ends the climb.
  for (HWND w = hwnd; w != nullptr && IsWindow(w); w = Above(w)) {
    if (QWidget* widget = WidgetOf(w)) return widget->window();
  }
  return nullptr;
}

}  // namespace korvel::qtwin
