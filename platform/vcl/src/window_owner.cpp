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
  // A window manager honours the hint for dialogs only; the frame keeps its
  // buttons.
  if (window.windowType() != Qt::Dialog) {
    window.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  }
  window.winId();
  window.windowHandle()->setTransientParent(owner->windowHandle());
}

void ReleaseOwner(QWidget& window) {
  if (window.windowHandle() != nullptr) window.windowHandle()->setTransientParent(nullptr);
}

}  // namespace vcl
