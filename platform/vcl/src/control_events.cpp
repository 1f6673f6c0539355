#include "control_events.h"

#include <QApplication>
#include <QEvent>

#include "vcl/control.h"
#include "vcl/dispatch.h"
#include "vcl/form.h"

namespace vcl {

bool ControlEvents::eventFilter(QObject* watched, QEvent* event) {
  QWidget* widget = fControl.fWidget;
  if (watched != widget) return false;
  const bool window = widget->isWindow();
  switch (event->type()) {
    case QEvent::Resize:
      fControl.BoundsChanged();
      if (window) fControl.ReportWindowRect();
      break;
    case QEvent::Move:
      if (window) fControl.ReportWindowRect();
      break;
    case QEvent::Show:
    case QEvent::Hide:
      if (window && fControl.fHandle != nullptr) {
        fControl.fVisible = widget->isVisible();
        KorvelNotifyWindowVisible(fControl.fHandle, fControl.fVisible ? TRUE : FALSE);
        // The frame is known once the window is shown.
        fControl.ReportWindowRect();
        if (fControl.fVisible) fControl.WindowShown();
      }
      break;
    // Only what the toolkit holds now: a late notice must not undo a newer
    // activation made through the platform.
    case QEvent::WindowActivate:
      if (window && fControl.fHandle != nullptr && QApplication::activeWindow() == widget &&
          GetActiveWindow() != fControl.fHandle) {
        KorvelNotifyWindowActive(fControl.fHandle);
      }
      break;
    case QEvent::FontChange:
      fControl.FontChanged();
      break;
    case QEvent::FocusIn:
      if (fControl.fHandle != nullptr) KorvelNotifyWindowFocus(fControl.fHandle);
      break;
    // The window frame's close box closes the form the class library's way;
    // a disabled form (under a modal window or an enabled source) ignores it.
    case QEvent::Close:
      if (auto* form = dynamic_cast<TForm*>(&fControl)) {
        event->ignore();
        if (form->Enabled()) DispatchEvent(form, [form] { form->Close(); });
        return true;
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace vcl
