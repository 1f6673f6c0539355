/*
 * Shows a bitmap in a scrollable viewport at a zoom worked out from the viewport's size, and lets
 * the user draw or move a selection on it with the left button. Relayout() sets the zoom and the
 * scroll ranges, from which the sizes, the origin and both coordinate mappings are then computed.
 * Painting goes through a cached scaled copy that is rebuilt only when its device size or ratio no
 * longer fits. Mouse events are mapped to image coordinates and handed to the attached view, which
 * holds the selection.
 */
#include "view_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "display_image.h"
#include "view/korvel_view.h"

namespace kvview {

namespace {

// A line of the wheel and of the arrow keys, as Qt's scroll areas have it;
// a notch scrolls the desktop's number of lines (three by default).
constexpr int kLinePixels = 20;

}  // namespace

ViewWidget::ViewWidget() {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  horizontalScrollBar()->setSingleStep(kLinePixels);
  verticalScrollBar()->setSingleStep(kLinePixels);
}

// The scaled copy is matched by size and ratio alone, so a new image of the same size would go
// unnoticed if the copies weren't dropped here.
void ViewWidget::ImageChanged() {
  fFull = QImage();
  fScaled = QImage();
  Relayout();
}

QSize ViewWidget::ImageSize() const {
  // An invalid QSize also counts as empty, so one isEmpty() test in the callers covers both no
  // view and an empty bitmap.
  if (fView == nullptr) return QSize();
  return QSize(fView->fBitmap.Width(), fView->fBitmap.Height());
}

void ViewWidget::Relayout() {
  const QSize image = ImageSize();
  const QSize area = viewport()->size();
  double zoom = 1.0;
  if (!image.isEmpty() && !area.isEmpty()) {
    const double fit = std::min(static_cast<double>(area.width()) / image.width(),
                                static_cast<double>(area.height()) / image.height());
    const bool larger = image.width() > area.width() || image.height() > area.height();
    // A 4000 x 1000 image in an 800 x 600 viewport has fit = min(0.2, 0.6) = 0.2 and shows as 800
    // x 200. Without fAutoShrink it stays at 1.0 and scrolls.
    if ((larger && fView->fAutoShrink) || (!larger && fView->fAutoStretch)) zoom = fit;
  }
  // Must be set before DisplaySize(), which reads it.
  fZoom = zoom;
  const QSize shown = DisplaySize();
  horizontalScrollBar()->setRange(0, std::max(0, shown.width() - area.width()));
  verticalScrollBar()->setRange(0, std::max(0, shown.height() - area.height()));
  horizontalScrollBar()->setPageStep(area.width());
  verticalScrollBar()->setPageStep(area.height());
  viewport()->update();
}

QSize ViewWidget::DisplaySize() const {
  const QSize image = ImageSize();
  if (image.isEmpty()) return QSize(0, 0);
  // At least one pixel each way: a height of 3 at zoom 0.1 would otherwise round to 0 and vanish.
  return QSize(std::max(1, static_cast<int>(std::lround(image.width() * fZoom))),
               std::max(1, static_cast<int>(std::lround(image.height() * fZoom))));
}

// Centred while it is smaller than the viewport, scrolled otherwise.
QPoint ViewWidget::Origin() const {
  const QSize shown = DisplaySize();
  const QSize area = viewport()->size();
  const int x = shown.width() < area.width() ? (area.width() - shown.width()) / 2
                                             : -horizontalScrollBar()->value();
  const int y = shown.height() < area.height() ? (area.height() - shown.height()) / 2
                                               : -verticalScrollBar()->value();
  return QPoint(x, y);
}

QPoint ViewWidget::ToImage(QPoint point) const {
  const QSize image = ImageSize();
  const QPoint p = point - Origin();
  const int x = static_cast<int>(std::floor(p.x() / fZoom));
  const int y = static_cast<int>(std::floor(p.y() / fZoom));
  // The upper bound is the width, not the last column, because a drag's far corner is exclusive
  // and must be able to take in the last pixel.
  return QPoint(std::clamp(x, 0, image.width()), std::clamp(y, 0, image.height()));
}

// Both edges are rounded from the image's origin, so adjoining rectangles meet without a gap. The
// - 1 is there because QRect's corners are inclusive: at zoom 0.5, left 3 and width 4 give edges 2
// and 4, so columns 2 to 3.
QRect ViewWidget::ToScreen(const QRect& imageRect) const {
  const QPoint origin = Origin();
  const auto at = [this](int v) { return static_cast<int>(std::lround(v * fZoom)); };
  return QRect(QPoint(origin.x() + at(imageRect.left()), origin.y() + at(imageRect.top())),
               QPoint(origin.x() + at(imageRect.left() + imageRect.width()) - 1,
                      origin.y() + at(imageRect.top() + imageRect.height()) - 1));
}

// The screen's device pixels per unit of the view.
double ViewWidget::DeviceRatio() const { return viewport()->devicePixelRatioF(); }

// Made at the screen's device pixels, so that a high-density screen shows as
// much of the image as it can, and no pixel is stretched after the fact.
QSize ViewWidget::DeviceSize() const {
  const QSize image = ImageSize();
  const double scale = fZoom * DeviceRatio();
  return QSize(std::max(1, static_cast<int>(std::lround(image.width() * scale))),
               std::max(1, static_cast<int>(std::lround(image.height() * scale))));
}

// Needs an attached view with a non-empty image, which paintEvent() checks first.
const QImage& ViewWidget::ScaledCopy() {
  const TKVBitmap& bitmap = fView->fBitmap;
  const QSize device = DeviceSize();
  const QSize image = ImageSize();
  if (fScaled.size() == device && fScaled.devicePixelRatio() == DeviceRatio()) return fScaled;
  if (device == image) {
    if (fFull.isNull()) fFull = ToDisplayImage(bitmap);
    fScaled = fFull;
  } else if (device.width() <= image.width() && device.height() <= image.height()) {
    // Shrinks straight from the bitmap, so no full-size copy is made for it.
    fScaled = ShrinkToDisplay(bitmap, device.width(), device.height());
  } else {
    if (fFull.isNull()) fFull = ToDisplayImage(bitmap);
    fScaled = fFull.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // QImage copies on write, so fFull keeps its own ratio even when fScaled was just assigned from
  // it.
  fScaled.setDevicePixelRatio(DeviceRatio());
  return fScaled;
}

void ViewWidget::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().window());
  if (fView == nullptr || ImageSize().isEmpty()) return;
  const QImage& shown = ScaledCopy();
  const QPoint origin = Origin();
  // Only the part that is on the viewport, taken from the copy's device pixels.
  const QRect visible = QRect(origin, DisplaySize()).intersected(viewport()->rect());
  const double ratio = shown.devicePixelRatio();
  // With ratio 2 and the origin at (-100, -50), the source starts at device pixel (200, 100).
  const QRectF source(QPointF(visible.topLeft() - origin) * ratio, QSizeF(visible.size()) * ratio);
  painter.drawImage(QRectF(visible), shown, source);
  if (fView->fSelected) {
    const QRect frame = ToScreen(fView->fSelection);
    // White shows between the black dashes, which keeps the frame visible on light and dark
    // images.
    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    painter.drawRect(frame);
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawRect(frame);
  }
}

void ViewWidget::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Relayout();
}

// Origin() reads the scroll bars at each paint, so a repaint is enough to scroll.
void ViewWidget::scrollContentsBy(int /*dx*/, int /*dy*/) { viewport()->update(); }

// A drag that starts inside the selection moves it; elsewhere it draws a
// new one from the pressed pixel.
void ViewWidget::mousePressEvent(QMouseEvent* event) {
  if (fView == nullptr || event->button() != Qt::LeftButton ||
      !fView->fMouseInteractGeneral.Contains(miSelect) || ImageSize().isEmpty()) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  fDragging = true;
  fDragStart = ToImage(event->position().toPoint());
  // Starting equal to fDragStart makes a click without movement leave the selection alone.
  fDragLast = fDragStart;
  fMoving = fView->fSelected && fView->fSelection.contains(fDragStart);
  fDragOrigin = fView->fSelection;
}

void ViewWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!fDragging) {
    QAbstractScrollArea::mouseMoveEvent(event);
    return;
  }
  DragTo(ToImage(event->position().toPoint()));
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!fDragging || event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  // Takes in the release position before the drag ends.
  DragTo(ToImage(event->position().toPoint()));
  fDragging = false;
}

void ViewWidget::DragTo(QPoint imagePoint) {
  if (imagePoint == fDragLast) return;
  fDragLast = imagePoint;
  if (fMoving) {
    const QSize image = ImageSize();
    // Moved from where the selection was at the press, not from its last place, so clamping at an
    // edge doesn't add up. In an image 100 wide, a selection 30 wide at 60 dragged by 25 stops at
    // 70.
    QRect moved = fDragOrigin.translated(imagePoint - fDragStart);
    moved.moveLeft(std::clamp(moved.left(), 0, image.width() - moved.width()));
    moved.moveTop(std::clamp(moved.top(), 0, image.height() - moved.height()));
    fView->SetSelectionByUser(moved);
    return;
  }
  const QPoint a = fDragStart;
  const QPoint b = imagePoint;
  const QRect drawn(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                    QSize(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())));
  // A drag along a single row or column has no area and leaves the selection as it was.
  if (!drawn.isEmpty()) fView->SetSelectionByUser(drawn);
}

}  // namespace kvview
