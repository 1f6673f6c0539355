// The widget of the image view: paints the image from a cached copy at the
// current scale, scrolls it, and turns mouse drags into selections.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QRect>

class TKorvelView;

namespace kvview {

class ViewWidget : public QAbstractScrollArea {
 public:
  ViewWidget();

  void Attach(TKorvelView& view) { fView = &view; }
  // The image changed: the cached copies go.
  void ImageChanged();
  // The scale or the view's size changed.
  void Relayout();
  double Zoom() const { return fZoom; }
  // Screen point to image pixel, clamped to the image (corners may reach
  // its right and bottom edges).
  QPoint ToImage(QPoint point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QSize ImageSize() const;
  QSize DisplaySize() const;
  // Where the image's top-left corner is on the viewport.
  QPoint Origin() const;
  QRect ToScreen(const QRect& imageRect) const;
  double DeviceRatio() const;
  // The size of the image on screen in device pixels.
  QSize DeviceSize() const;
  // The copy at the current scale in device pixels, made at the first paint
  // after a change.
  const QImage& ScaledCopy();
  void DragTo(QPoint imagePoint);

  TKorvelView* fView = nullptr;
  double fZoom = 1.0;
  QImage fFull;
  QImage fScaled;
  bool fDragging = false;
  bool fMoving = false;
  QPoint fDragStart;
  // Where the drag last changed the selection; the mouse standing still there
  // changes nothing, so what the application set meanwhile stays.
  QPoint fDragLast;
  QRect fDragOrigin;
};

}  // namespace kvview
