#include "qtwin/form_scroll_area.h"

#include <QScreen>
#include <QStyle>
#include <algorithm>

namespace korvel::qtwin {

FormScrollArea::FormScrollArea(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QSize FormScrollArea::sizeHint() const {
  const int frame = 2 * frameWidth();
  QSize size(frame, frame);
  if (const QWidget* form = widget()) size += form->sizeHint();
  // The bar shows whenever the screen is lower than the form: keep room for it.
  size.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  return size;
}

QSize FormScrollArea::minimumSizeHint() const {
  QSize size = QScrollArea::minimumSizeHint();
  // Room beside it for the dialog's margins and the window's frame.
  const int room = screen()->availableGeometry().width() * 9 / 10;
  size.setWidth(std::max(size.width(), std::min(sizeHint().width(), room)));
  return size;
}

}  // namespace korvel::qtwin
