/*
 * Keeps a control's Qt widget and its platform window in step. While a window handle exists,
 * changes of bounds, visibility and enabling go to the window and come back to the widget through
 * ControlBackend; without a handle they go to the widget directly. What the toolkit changes itself
 * travels the other way, through the event filter and ReportWindowRect. SetParent ties these
 * together: it drops the old window, moves the widget, joins the new parent's lists, creates a new
 * window and realigns.
 */
#include "vcl/control.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>
#include <algorithm>

#include "control_events.h"
#include "qtwin/gui.h"
#include "rtl/exceptions.h"
#include "vcl/dispatch.h"
#include "window_class.h"

namespace vcl {

// The platform calls these when the engine acts on a control's window.
struct ControlBackend {
  static TControl& Of(void* context) { return *static_cast<TControl*>(context); }

  // Stores the state as well as passing it on, because SetEnabled returns without touching
  // fEnabled when there is a handle.
  static void Enable(void* context, BOOL enabled) {
    TControl& control = Of(context);
    control.fEnabled = enabled != FALSE;
    if (control.fWidget) control.fWidget->setEnabled(control.fEnabled);
  }
  static void Show(void* context, BOOL visible) {
    TControl& control = Of(context);
    control.fVisible = visible != FALSE;
    if (control.fWidget) control.fWidget->setVisible(control.fVisible);
  }
  static void Move(void* context, const RECT* rect) {
    Of(context).MoveWidget(
        QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
  }
  static void Activate(void* context) {
    TControl& control = Of(context);
    if (!control.fWidget) return;
    QWidget* window = control.fWidget->window();
    window->raise();
    window->activateWindow();
  }
  // Runs when the window goes by another way than DestroyHandle, which detaches the backend first.
  static void Destroyed(void* context) { Of(context).HandleDestroyed(); }
  static void Focus(void* context) {
    TControl& control = Of(context);
    if (control.fWidget) control.fWidget->setFocus(Qt::OtherFocusReason);
  }

  // The entries are matched by position, and Enable and Show have the same signature, so swapping
  // them would still compile.
  static constexpr KorvelWindowBackend kBackend{&Enable,   &Show,      &Move,
                                                &Activate, &Destroyed, &Focus};
};

namespace {

// Three system colours are looked up in the application's palette at the time of the call. Any
// other value holds red in its lowest byte, then green, then blue: 0xFF8000 gives red 0, green
// 128, blue 255.
QColor ToQColor(TColor color) {
  switch (color) {
    case clBtnFace:
      return QApplication::palette().color(QPalette::Button);
    case clWindow:
      return QApplication::palette().color(QPalette::Base);
    case clWindowText:
      return QApplication::palette().color(QPalette::WindowText);
    default:
      return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                    static_cast<int>((color >> 16) & 0xFF));
  }
}

}  // namespace

}  // namespace vcl

TControl::TControl(TComponent* owner, std::unique_ptr<QWidget> widget, std::string className,
                   TColor color)
    : TComponent(owner),
      fWidget(widget.release()),
      fEvents(std::make_unique<vcl::ControlEvents>(*this)),
      fClassName(std::move(className)),
      fDesign(fWidget->geometry()),
      fColor(color) {
  fWidget->installEventFilter(fEvents.get());
}

// The filter goes first so that no widget event reaches a control half torn down. The parent is
// told next, while this control still has its window.
TControl::~TControl() {
  if (fWidget) fWidget->removeEventFilter(fEvents.get());
  if (fParent != nullptr) fParent->RemoveControl(*this);
  DestroyHandle();
  // Null when the parent's widget already took it along.
  delete fWidget.data();
}

// The order matters: the old window is destroyed before fParent changes, and the control is in the
// new parent's list before Realign runs. A null parent leaves the control detached, without a
// child window.
void TControl::SetParent(TWinControl* parent) {
  if (parent == fParent) return;
  if (fParent != nullptr) fParent->RemoveControl(*this);
  DestroyHandle();
  fParent = parent;
  if (fWidget) {
    fWidget->setParent(parent != nullptr ? parent->Widget() : nullptr);
    // Qt moves a widget to the origin and hides it when its parent changes, so the design
    // rectangle is set again here and visibility is restored further down.
    fWidget->setGeometry(fDesign);
  }
  if (parent == nullptr) return;
  parent->AddControl(*this);
  RecordDesignParentSize();
  CreateHandle();
  // A parent without a window gives a child none either; the widget is then shown directly.
  if (fHandle == nullptr && fWidget) fWidget->setVisible(fVisible);
  parent->Realign();
  parent->UpdateTabChain();
}

// Negative sizes become 0, so a width of -5 is kept as 0. The parent's size is recorded along with
// the rectangle, since the two belong together.
void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  fDesign = QRect(left, top, std::max(width, 0), std::max(height, 0));
  RecordDesignParentSize();
  ApplyBounds(fDesign);
  if (fParent != nullptr && fAlign != alNone) fParent->Realign();
}

void TControl::SetAlign(TAlign align) {
  fAlign = align;
  if (fParent != nullptr) fParent->Realign();
}

// The present rectangle becomes the new design rectangle, so the anchors count from where the
// control is now and not from an earlier layout.
void TControl::SetAnchors(TAnchors anchors) {
  fAnchors = anchors;
  fDesign = WindowRect();
  RecordDesignParentSize();
}

// With a handle only the window is told; fVisible follows in the backend's Show.
void TControl::SetVisible(bool visible) {
  if (fHandle != nullptr) {
    ShowWindow(fHandle, visible ? SW_SHOW : SW_HIDE);
    return;
  }
  fVisible = visible;
  // A control without parent has no place to be shown in.
  if (fWidget && (!visible || fParent != nullptr)) fWidget->setVisible(visible);
}

void TControl::SetEnabled(bool enabled) {
  if (fHandle != nullptr) {
    EnableWindow(fHandle, enabled ? TRUE : FALSE);
    return;
  }
  fEnabled = enabled;
  if (fWidget) fWidget->setEnabled(enabled);
}

// The zero-based place in the parent's tab list, or -1 for a control without parent or tab order.
int32_t TControl::TabOrder() const {
  if (fParent == nullptr || !HasTabOrder()) return -1;
  const std::vector<TControl*>& list = fParent->fTabList;
  return static_cast<int32_t>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TControl::SetTabOrder(int32_t order) {
  if (fParent == nullptr || !HasTabOrder()) return;
  std::vector<TControl*>& list = fParent->fTabList;
  list.erase(std::find(list.begin(), list.end(), this));
  // The range is taken after this control was removed: in a list of three, an order of 9 becomes
  // 2, which puts it last again.
  const auto at = std::clamp<int32_t>(order, 0, static_cast<int32_t>(list.size()));
  list.insert(list.begin() + at, this);
  fParent->UpdateTabChain();
}

void TControl::SetColor(TColor color) {
  fColor = color;
  if (!fWidget) return;
  QPalette palette = fWidget->palette();
  palette.setColor(fWidget->backgroundRole(), vcl::ToQColor(color));
  fWidget->setPalette(palette);
  fWidget->setAutoFillBackground(true);
}

void TControl::SetFont(const TFont& font) {
  fFont = font;
  if (!fWidget) return;
  QFont qfont(QString::fromStdString(font.Name));
  // The sign of the height is dropped, so -11 and 11 both give 11 pixels; 0 keeps the toolkit's
  // default size.
  if (font.Height != 0) qfont.setPixelSize(std::abs(font.Height));
  fWidget->setFont(qfont);
  QPalette palette = fWidget->palette();
  palette.setColor(QPalette::WindowText, vcl::ToQColor(font.Color));
  palette.setColor(QPalette::Text, vcl::ToQColor(font.Color));
  fWidget->setPalette(palette);
}

HWND TControl::WindowParent() const { return fParent != nullptr ? fParent->fHandle : nullptr; }

LRESULT TControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(fHandle, msg, wParam, lParam);
}

// Shared by the windows of all controls; the control is found through the window's user data.
// Messages sent before CreateHandle stores it, or after DestroyHandle clears it, get the default
// handling. If WndProc throws, DispatchEvent reports the error and the result stays 0.
LRESULT TControl::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* control = reinterpret_cast<TControl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (control == nullptr) return DefWindowProcA(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  vcl::DispatchEvent(control, [&] { result = control->WndProc(msg, wParam, lParam); });
  return result;
}

// Does nothing when a window exists already, or when a child style finds no parent window.
// Caption, enabled state and rectangle set earlier are handed to the new window.
void TControl::CreateHandle() {
  if (fHandle != nullptr) return;
  const DWORD style = WindowStyle();
  const HWND parent = WindowParent();
  if ((style & WS_CHILD) != 0 && parent == nullptr) return;
  vcl::RegisterWindowClass(fClassName, &TControl::WindowProc);
  const QRect r = WindowRect();
  fHandle = CreateWindowExA(0, fClassName.c_str(), fWindowText.c_str(),
                            style | (fEnabled ? 0 : WS_DISABLED), r.x(), r.y(), r.width(),
                            r.height(), parent, nullptr, nullptr, nullptr);
  if (fHandle == nullptr) throw Exception("Error creating window of class " + fClassName);
  SetWindowLongPtrA(fHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  KorvelAttachWindowBackend(fHandle, &vcl::ControlBackend::kBackend, this);
  // Lets dialogs of other libraries find the widget of a window they are given.
  Widget()->setProperty(
      korvel::qtwin::kWindowHandleProperty,
      QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(fHandle))));
  HandleCreated();
  // A child appears without being activated; a top-level window waits for an explicit show.
  if ((style & WS_CHILD) != 0 && fVisible) ShowWindow(fHandle, SW_SHOWNA);
}

// fHandle is cleared before the window is destroyed, so code that runs meanwhile sees a control
// without a window.
void TControl::DestroyHandle() {
  if (fHandle == nullptr) return;
  const HWND handle = fHandle;
  fHandle = nullptr;
  // No message and no backend call reaches a control that lets its window go.
  SetWindowLongPtrA(handle, GWLP_USERDATA, 0);
  KorvelAttachWindowBackend(handle, nullptr, nullptr);
  Widget()->setProperty(korvel::qtwin::kWindowHandleProperty, QVariant());
  DestroyWindow(handle);
}

void TControl::SetWindowText(const std::string& text) {
  fWindowText = text;
  if (fHandle != nullptr) SetWindowTextA(fHandle, text.c_str());
}

// Includes the frame for a top-level widget, as the platform's rectangle does; a child's is
// relative to its parent. Without a widget the design rectangle stands in.
QRect TControl::WindowRect() const {
  if (!fWidget) return fDesign;
  return fWidget->isWindow() ? fWidget->frameGeometry() : fWidget->geometry();
}

void TControl::ApplyBounds(const QRect& rect) {
  if (fHandle != nullptr) {
    SetWindowPos(fHandle, nullptr, rect.x(), rect.y(), rect.width(), rect.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    MoveWidget(rect);
  }
}

void TControl::MoveWidget(const QRect& rect) {
  if (!fWidget) return;
  if (fWidget->isWindow()) {
    // The platform's rectangle of a form includes the frame.
    const QSize frame = fWidget->frameGeometry().size() - fWidget->size();
    fWidget->move(rect.topLeft());
    // If the frame adds 8 by 34, a rectangle of 408 by 334 leaves a widget of 400 by 300.
    fWidget->resize(rect.size() - frame);
  } else {
    fWidget->setGeometry(rect);
  }
  BoundsChanged();
}

// Without a parent an invalid size is stored, which differs from a parent of size 0.
void TControl::RecordDesignParentSize() {
  fDesignParentSize =
      fParent != nullptr ? QSize(fParent->ClientWidth(), fParent->ClientHeight()) : QSize();
}

void TControl::ReportWindowRect() {
  if (fHandle == nullptr) return;
  const QRect r = WindowRect();
  // The right and bottom edges lie just outside: x 10 and width 100 give 110, where QRect::right()
  // would give 109.
  const RECT rect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
  KorvelNotifyWindowRect(fHandle, &rect);
}
