/*
 * Installs itself as an event filter on the application object, which sees events before their
 * targets do, and swallows user input whose target lies outside the guarded window.
 */
#include "qtwin/input_guard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

namespace korvel::qtwin {
namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The window must be a top-level one: Allowed compares it with what window() returns.
InputOnlyFor::InputOnlyFor(QWidget* window) : fWindow(window) {
  QCoreApplication::instance()->installEventFilter(this);
}

InputOnlyFor::~InputOnlyFor() { QCoreApplication::instance()->removeEventFilter(this); }

bool InputOnlyFor::eventFilter(QObject* target, QEvent* event) {
  return IsUserInput(event->type()) && !Allowed(target);
}

// The window itself, its toolkit window and whatever lies inside it; a
// shortcut counts as part of the widget that holds it.
bool InputOnlyFor::Allowed(QObject* target) const {
  // Once the guarded window is gone, nothing is dropped any more.
  if (!fWindow) return true;
  // Input reaches the QWindow first and the widget after it, so both have to pass.
  if (auto* window = qobject_cast<QWindow*>(target)) return window == fWindow->windowHandle();
  for (QObject* o = target; o != nullptr; o = o->parent()) {
    if (auto* widget = qobject_cast<QWidget*>(o)) return widget->window() == fWindow;
  }
  return false;
}

}  // namespace korvel::qtwin
