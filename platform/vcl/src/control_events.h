// Reports what the toolkit changed on a control's widget.
#pragma once

#include <QObject>

class TControl;

namespace vcl {

class ControlEvents : public QObject {
 public:
  explicit ControlEvents(TControl& control) : fControl(control) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TControl& fControl;
};

}  // namespace vcl
