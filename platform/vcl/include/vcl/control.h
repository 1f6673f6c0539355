// Controls: every control is a window of the platform, backed by a widget.
// Setting a property goes through the platform's window functions, which
// call the widget back; what the user or the toolkit changes is reported to
// the platform. So the engine's window functions act on the real widgets.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "vcl/types.h"
#include "win/window.h"

class TWinControl;

namespace vcl {
class ControlEvents;
struct ControlBackend;
}  // namespace vcl

class TControl : public TComponent {
 public:
  ~TControl() override;

  bool IsWindowedControl() const override { return true; }
  bool HandleAllocated() const override { return fHandle != nullptr; }
  HWND Handle() const override { return fHandle; }

  TWinControl* Parent() const { return fParent; }
  void SetParent(TWinControl* parent);

  int32_t Left() const { return WindowRect().x(); }
  int32_t Top() const { return WindowRect().y(); }
  int32_t Width() const { return WindowRect().width(); }
  int32_t Height() const { return WindowRect().height(); }
  void SetLeft(int32_t v) { SetBounds(v, fDesign.y(), fDesign.width(), fDesign.height()); }
  void SetTop(int32_t v) { SetBounds(fDesign.x(), v, fDesign.width(), fDesign.height()); }
  void SetWidth(int32_t v) { SetBounds(fDesign.x(), fDesign.y(), v, fDesign.height()); }
  void SetHeight(int32_t v) { SetBounds(fDesign.x(), fDesign.y(), fDesign.width(), v); }
  // The placement of the control; anchors keep it relative to the parent's
  // client size of this moment.
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);

  TAlign Align() const { return fAlign; }
  void SetAlign(TAlign align);
  TAnchors Anchors() const { return fAnchors; }
  void SetAnchors(TAnchors anchors);

  bool Visible() const { return fVisible; }
  void SetVisible(bool visible);
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool enabled);

  // Position among the parent's windowed controls; -1 for controls without one.
  int32_t TabOrder() const;
  void SetTabOrder(int32_t order);

  TColor Color() const { return fColor; }
  void SetColor(TColor color);
  const TFont& Font() const { return fFont; }
  void SetFont(const TFont& font);

  // The widget that stands for the control.
  QWidget* Widget() const { return fWidget; }

 protected:
  TControl(TComponent* owner, std::unique_ptr<QWidget> widget, std::string className,
           TColor color = clBtnFace);

  // Controls drawn by the class library itself (labels, speed buttons) have
  // no place in the tab order.
  virtual bool HasTabOrder() const { return true; }
  virtual DWORD WindowStyle() const { return WS_CHILD; }
  virtual HWND WindowParent() const;
  // Messages sent or dispatched to the control's window.
  virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // The control's window rectangle changed.
  virtual void BoundsChanged() {}
  // The control's window exists now.
  virtual void HandleCreated() {}
  // The font the widget draws with changed (its own or its parent's).
  virtual void FontChanged() {}
  // A top-level control's window was shown; its frame is known now.
  virtual void WindowShown() {}
  void CreateHandle();
  void DestroyHandle();
  void SetWindowText(const std::string& text);

 private:
  friend class TWinControl;
  friend class vcl::ControlEvents;
  friend struct vcl::ControlBackend;

  static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  QRect WindowRect() const;
  // Places the control without changing its design bounds.
  void ApplyBounds(const QRect& rect);
  void MoveWidget(const QRect& rect);
  void RecordDesignParentSize();
  void HandleDestroyed() { fHandle = nullptr; }
  void ReportWindowRect();

  QPointer<QWidget> fWidget;
  std::unique_ptr<vcl::ControlEvents> fEvents;
  std::string fClassName;
  std::string fWindowText;
  HWND fHandle = nullptr;
  TWinControl* fParent = nullptr;
  QRect fDesign;
  QSize fDesignParentSize;
  TAlign fAlign = alNone;
  TAnchors fAnchors{akLeft, akTop};
  bool fVisible = true;
  bool fEnabled = true;
  TColor fColor;
  TFont fFont;
};

// A control that holds others: it places them by their alignment and anchors
// whenever its client area changes size, and keeps their tab order.
class TWinControl : public TControl {
 public:
  ~TWinControl() override;

  int32_t ClientWidth() const;
  int32_t ClientHeight() const;
  void SetClientWidth(int32_t v);
  void SetClientHeight(int32_t v);

  const std::vector<TControl*>& Controls() const { return fControls; }
  // The windowed children in tab order.
  const std::vector<TControl*>& TabList() const { return fTabList; }

 protected:
  using TControl::TControl;
  void BoundsChanged() override { Realign(); }
  void HandleCreated() override;

 private:
  friend class TControl;

  void Realign();
  QRect AnchoredRect(const TControl& control) const;
  void AddControl(TControl& control);
  void RemoveControl(TControl& control);
  // Gives the toolkit the focus order of every windowed control below the
  // top-level control, depth first in tab order.
  void UpdateTabChain();
  void CollectFocusChain(std::vector<QWidget*>& chain) const;

  std::vector<TControl*> fControls;
  std::vector<TControl*> fTabList;
};
