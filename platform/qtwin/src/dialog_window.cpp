/*
 * Keeps a platform window and a QDialog in step, in both directions. Calls on the handle reach the
 * dialog through the Backend callbacks, while Reporter filters the dialog's events and passes them
 * to the platform. Either half can go first: Destroyed clears fHandle, and the QPointer empties
 * when Qt deletes the dialog, so code on both paths checks for null before it acts. The window
 * class is shared by name and counted, from before the window is created until after it is
 * destroyed.
 */
#include "qtwin/dialog_window.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <map>
#include <stdexcept>

#include "qtwin/gui.h"

namespace korvel::qtwin {
namespace {

// RECT's right and bottom lie one past the last pixel, so they come from the width and height: x
// 10 and width 200 give 210, where QRect::right() would give 209.
RECT ToRect(const QRect& r) { return RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

// Dialogs alive per class name, in this library.
std::map<std::string, int>& ClassUsers() {
  static std::map<std::string, int> users;
  return users;
}

void AcquireClass(const std::string& name, WNDPROC proc) {
  int& users = ClassUsers()[name];
  if (users == 0) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name.c_str();
    // A class that is already registered is accepted and counted like a new one. A failure throws
    // before the count rises, so the next dialog tries again.
    if (RegisterClassA(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      throw std::runtime_error("Cannot register the window class " + name);
    }
  }
  ++users;
}

void ReleaseClass(const std::string& name) {
  if (--ClassUsers()[name] == 0) UnregisterClassA(name.c_str(), nullptr);
}

}  // namespace

struct DialogWindow::Backend {
  static DialogWindow& Of(void* context) { return *static_cast<DialogWindow*>(context); }

  static void Enable(void* context, BOOL enabled) {
    if (QDialog* d = Of(context).fDialog) d->setEnabled(enabled != FALSE);
  }
  static void Show(void* context, BOOL visible) {
    if (QDialog* d = Of(context).fDialog) d->setVisible(visible != FALSE);
  }
  static void Move(void* context, const RECT* rect) {
    QDialog* d = Of(context).fDialog;
    if (d == nullptr) return;
    // The platform's rectangle includes the frame.
    const QSize frame = d->frameGeometry().size() - d->size();
    // move() takes the frame's corner but resize() the area inside it: a 400 by 300 rectangle with
    // 10 by 40 of frame leaves 390 by 260.
    d->move(rect->left, rect->top);
    d->resize(QSize(rect->right - rect->left, rect->bottom - rect->top) - frame);
  }
  static void Activate(void* context) {
    if (QDialog* d = Of(context).fDialog) {
      d->raise();
      d->activateWindow();
    }
  }
  static void Destroyed(void* context) {
    DialogWindow& window = Of(context);
    // Cleared before hiding, so that Reporter does not send the Hide event to a window that is
    // going.
    window.fHandle = nullptr;
    if (window.fDialog) window.fDialog->hide();
  }

  static constexpr KorvelWindowBackend kBackend{&Enable,   &Show,      &Move,
                                                &Activate, &Destroyed, nullptr};
};

// Tells the platform what the user or the toolkit did to the dialog.
class DialogWindow::Reporter final : public QObject {
 public:
  explicit Reporter(const DialogWindow& window) : fWindow(window) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    const HWND handle = fWindow.fHandle;
    QDialog* dialog = fWindow.fDialog;
    if (handle == nullptr || watched != dialog) return false;
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize: {
        const RECT rect = ToRect(dialog->frameGeometry());
        KorvelNotifyWindowRect(handle, &rect);
        break;
      }
      case QEvent::Show:
        KorvelNotifyWindowVisible(handle, TRUE);
        break;
      case QEvent::Hide:
        KorvelNotifyWindowVisible(handle, FALSE);
        break;
      case QEvent::WindowActivate:
        KorvelNotifyWindowActive(handle);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  const DialogWindow& fWindow;
};

DialogWindow::DialogWindow(const std::string& className, DWORD style, HWND owner)
    : fClassName(className), fReporter(std::make_unique<Reporter>(*this)) {
  QWidget* parent = WidgetWindowOf(owner);
  // An owner not on screen (a form that scans before it shows) leaves the
  // dialog without a window to stay above; the active one serves instead.
  if (parent == nullptr || !parent->isVisible()) {
    if (QWidget* active = QApplication::activeWindow()) parent = active;
  }
  AcquireClass(fClassName, &DialogWindow::WindowProc);
  fHandle = CreateWindowExA(0, fClassName.c_str(), "", style & ~WS_VISIBLE, 0, 0, 0, 0, owner,
                            nullptr, nullptr, nullptr);
  if (fHandle == nullptr) {
    // The destructor does not run when the constructor throws, so the count is given back here.
    ReleaseClass(fClassName);
    throw std::runtime_error("Cannot create a window of class " + fClassName);
  }
  fDialog = new QDialog(parent);
  fDialog->setProperty(kWindowHandleProperty,
                       static_cast<qulonglong>(reinterpret_cast<uintptr_t>(fHandle)));
  fDialog->installEventFilter(fReporter.get());
  // Until this is set, WindowProc finds null and leaves the messages of creation to the default
  // procedure.
  SetWindowLongPtrA(fHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  KorvelAttachWindowBackend(fHandle, &Backend::kBackend, this);
}

DialogWindow::~DialogWindow() {
  if (fHandle != nullptr) {
    const HWND handle = fHandle;
    fHandle = nullptr;
    // Nothing reaches this object while its window goes.
    SetWindowLongPtrA(handle, GWLP_USERDATA, 0);
    KorvelAttachWindowBackend(handle, nullptr, nullptr);
    DestroyWindow(handle);
  }
  // The Qt parent may have deleted the dialog already. The filter comes off first, so Reporter
  // sees nothing of the deletion.
  if (fDialog) {
    fDialog->removeEventFilter(fReporter.get());
    delete fDialog.data();
  }
  ReleaseClass(fClassName);
}

void DialogWindow::Show(const std::string& title) {
  if (fHandle == nullptr || !fDialog) return;
  fDialog->setWindowTitle(QString::fromStdString(title));
  SetWindowTextA(fHandle, title.c_str());
  fDialog->adjustSize();
  const QWidget* parent = fDialog->parentWidget();
  QRect area;
  if (parent != nullptr && parent->isVisible()) {
    area = parent->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  // Over a parent at 100, 100 of 800 by 600, a 400 by 300 dialog lands at 300, 250.
  QRect rect(QPoint(0, 0), fDialog->frameGeometry().size());
  rect.moveCenter(area.center());
  SetWindowPos(fHandle, nullptr, rect.x(), rect.y(), rect.width(), rect.height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(fHandle, SW_SHOW);
}

LRESULT DialogWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* window = reinterpret_cast<DialogWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (window != nullptr && msg == WM_CLOSE) {
    // Returning 0 keeps the default procedure from destroying the window, which is left to the
    // destructor.
    if (window->fDialog) window->fDialog->close();
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace korvel::qtwin
