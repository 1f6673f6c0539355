// The scrolled area of a source's form of settings: it asks for the whole
// form and room for its vertical scroll bar, so the dialog opens as wide as
// its content and as high as the screen lets it (QScrollArea's own size hint
// stops at a few dozen lines, which cut the form's columns off), and it is
// never narrower than the form where the screen is wide enough.
#pragma once

#include <QScrollArea>

namespace korvel::qtwin {

class FormScrollArea final : public QScrollArea {
 public:
  explicit FormScrollArea(QWidget* parent);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

}  // namespace korvel::qtwin
