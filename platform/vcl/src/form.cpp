#include "vcl/form.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "message_loop.h"
#include "task_windows.h"
#include "vcl/application.h"
#include "window_owner.h"

namespace {

// With the main form on the task bar the other forms belong to it.
TForm* TaskBarOwner() {
  if (Application == nullptr || !Application->MainFormOnTaskBar()) return nullptr;
  return Application->MainForm();
}

// The window manager's frame of a window never shown: a title bar and thin
// borders, or none on a platform without window manager.
QMargins ExpectedFrame(const QWidget& window) {
  const QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal") return {};
  const int border = 4;
  return QMargins(border, window.style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border,
                  border);
}

}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner, std::make_unique<QWidget>(), "TForm") {
  SetVisible(false);
  // The main form owns the others through their platform windows only: a Qt
  // parent would take a modal form's widgets down with the disabled main form.
  CreateHandle();
  if (Application != nullptr) Application->AddLiveForm(*this);
}

TForm::~TForm() {
  if (Application != nullptr) Application->RemoveLiveForm(*this);
}

HWND TForm::WindowParent() const {
  TForm* main = TaskBarOwner();
  return main != nullptr && main != this ? main->Handle() : nullptr;
}

void TForm::SetCaption(const std::string& caption) {
  fCaption = caption;
  if (Widget()) Widget()->setWindowTitle(QString::fromStdString(caption));
  SetWindowText(caption);
}

// Showing a top-level window activates it, so that a CBT hook hears of it
// before it becomes active.
void TForm::Show() {
  FitToWorkArea();
  SetVisible(true);
}

// A form larger than the work area of the screen it opens on is shrunk to
// it, and one reaching past its edges is moved onto it; alignment and
// anchors place the controls in the smaller client area. Done before the
// form is shown with the frame a window manager would give it, and again
// once shown with the frame it got.
void TForm::FitToWorkArea() {
  QWidget* window = Widget();
  if (window == nullptr) return;
  // Before the first showing the toolkit knows no frame yet; the position
  // is the frame's already.
  const QMargins unknown =
      window->frameGeometry() == window->geometry() ? ExpectedFrame(*window) : QMargins();
  const QRect frame(window->frameGeometry().topLeft(),
                    window->frameGeometry().size().grownBy(unknown));
  const QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  QRect fitted(frame.topLeft(), frame.size().boundedTo(area.size()));
  fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() + 1 - fitted.width()));
  fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() + 1 - fitted.height()));
  if (fitted == frame) return;
  // The platform's rectangle holds the frame once the toolkit knows it.
  const QSize size = fitted.size().shrunkBy(unknown);
  SetBounds(fitted.x(), fitted.y(), size.width(), size.height());
}

void TForm::Hide() { SetVisible(false); }

void TForm::Close() {
  if (fModal) {
    SetModalResult(mrCancel);
    return;
  }
  Hide();
  if (Application != nullptr && Application->MainForm() == this) Application->Terminate();
}

TModalResult TForm::ShowModal() {
  if (Visible() || !Enabled() || fModal) {
    throw EInvalidOperation("Cannot make a visible window modal");
  }
  const HWND activeBefore = GetActiveWindow();
  // Above the window it opened from, where a window manager keeps it.
  vcl::KeepAbove(*Widget(), vcl::OpenerOf(*Widget()));
  {
    vcl::TaskWindowsDisabled disabled(Handle());
    struct ModalState {
      TForm& form;
      ~ModalState() {
        form.fModal = false;
        form.Hide();
        vcl::ReleaseOwner(*form.Widget());
      }
    } state{*this};
    fModal = true;
    fModalResult = mrNone;
    Show();
    if (!vcl::RunMessageLoopUntil([this] { return fModalResult != mrNone; })) {
      fModalResult = mrCancel;
    }
  }
  // A form given the focus while still hidden was the active window itself:
  // the activation goes back to its owner, as it does when a window closes.
  const HWND back = activeBefore == Handle() ? WindowParent() : activeBefore;
  if (back != nullptr && IsWindow(back)) SetActiveWindow(back);
  return fModalResult;
}

void TForm::SetModalResult(TModalResult result) {
  fModalResult = result;
  if (fModal && result != mrNone) vcl::WakeMessageLoop();
}

bool TForm::Active() const { return HandleAllocated() && GetActiveWindow() == Handle(); }

LRESULT TForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    Close();
    return 0;
  }
  return TWinControl::WndProc(msg, wParam, lParam);
}
