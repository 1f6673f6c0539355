// Speed buttons: buttons that never take the focus.
#pragma once

#include <string>

#include "vcl/control.h"

class QToolButton;

class TSpeedButton : public TControl {
 public:
  explicit TSpeedButton(TComponent* owner);

  std::string Caption() const { return fCaption; }
  void SetCaption(const std::string& caption);
  TNotifyEvent OnClick() const { return fOnClick; }
  // Holds one handler: setting another replaces it, and an empty function leaves none.
  void SetOnClick(TNotifyEvent handler) { fOnClick = std::move(handler); }

 protected:
  // Keeps the button out of its parent's tab order, so TabOrder gives -1.
  bool HasTabOrder() const override { return false; }

 private:
  std::string fCaption;
  TNotifyEvent fOnClick;
};
