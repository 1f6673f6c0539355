/*
 * A flat text button over a QToolButton, whose clicks reach fOnClick through DispatchEvent so that
 * an exception in the handler ends up at the application object.
 */
#include "vcl/buttons.h"

#include <QToolButton>

#include "vcl/dispatch.h"

TSpeedButton::TSpeedButton(TComponent* owner)
    : TControl(owner, std::make_unique<QToolButton>(), "TSpeedButton") {
  auto& button = *static_cast<QToolButton*>(Widget());
  // A click leaves the keyboard focus on the control that had it.
  button.setFocusPolicy(Qt::NoFocus);
  button.setToolButtonStyle(Qt::ToolButtonTextOnly);
  QObject::connect(&button, &QToolButton::clicked, &button, [this] {
    vcl::DispatchEvent(this, [this] {
      if (fOnClick) fOnClick(this);
    });
  });
}

void TSpeedButton::SetCaption(const std::string& caption) {
  fCaption = caption;
  static_cast<QToolButton*>(Widget())->setText(QString::fromStdString(caption));
  SetWindowText(caption);
}
