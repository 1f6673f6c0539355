// Keeps the user's input for one window while it lives: mouse, keyboard,
// wheel and shortcuts meant for the process's other windows are dropped, so
// nothing they start runs inside the work that window watches. Everything
// else (paints, the window manager's close) still reaches them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace korvel::qtwin {

class InputOnlyFor final : public QObject {
 public:
  explicit InputOnlyFor(QWidget* window);
  ~InputOnlyFor() override;
  InputOnlyFor(const InputOnlyFor&) = delete;
  InputOnlyFor& operator=(const InputOnlyFor&) = delete;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override;

 private:
  bool Allowed(QObject* target) const;

  QPointer<QWidget> fWindow;
};

}  // namespace korvel::qtwin
