#include "window_owner.h"

#include <QApplication>
#include <QWindow>

#include "vcl/application.h"

namespace vcl {

QWidget* OpenerOf(const QWidget& window) {
  QWidget* candidates[] = {Application != nullptr && Application->ActiveForm() != nullptr
                               ? Application->ActiveForm()->Widget()
                               : nullptr,
                           QApplication::activeWindow(),
                           Application != nullptr && Application->MainForm() != nullptr
                               ? Application->MainForm()->Widget()
                               : nullptr};
  for (QWidget* candidate : candidates) {
    if (candidate != nullptr && candidate != &window && candidate->isVisible()) {
      return candidate->window();
    }
  }
  return nullptr;
}

void KeepAbove(QWidget& window, QWidget* owner) {
  if (owner == nullptr || owner->windowHandle() == nullptr) return;
  window.winId();
  QWindow& handle = *window.windowHandle();
  // A window manager honours the hint for dialogs only. Set on the platform
  // window alone: new flags on the widget would make it a new window, whose
  // frame the toolkit knows only later.
  if (handle.type() != Qt::Dialog) {
    handle.setFlags((handle.flags() & ~Qt::WindowType_Mask) | Qt::Dialog);
  }
  handle.setTransientParent(owner->windowHandle());
}

void ReleaseOwner(QWidget& window) {
  if (window.windowHandle() != nullptr) window.windowHandle()->setTransientParent(nullptr);
}

}  // namespace vcl
