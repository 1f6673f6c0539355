/*
 * Keeps the image control's state (bitmap, selection, stretch and shrink flags) and leaves scale,
 * scrolling and painting to a ViewWidget, which reads that state back through the pointer it gets
 * from Attach. Update drops both cached copies and lays the image out anew before the change event
 * goes out. The selection is held in image pixels; Select sets it without an event, while a mouse
 * drag arrives through SetSelectionByUser and raises one.
 */
#include "view/korvel_view.h"

#include <QScrollBar>
#include <algorithm>

#include "acquire/korvel_io.h"
#include "vcl/dispatch.h"
#include "view_widget.h"

TKorvelView::TKorvelView(TComponent* owner)
    : TControl(owner, std::make_unique<kvview::ViewWidget>(), "TKorvelView") {
  View().Attach(*this);
}

TKorvelView::~TKorvelView() = default;

kvview::ViewWidget& TKorvelView::View() const {
  return *static_cast<kvview::ViewWidget*>(Widget());
}

// A selection that no longer fits the image goes with the old image.
void TKorvelView::Update() {
  if (fSelected && !QRect(0, 0, fBitmap.Width(), fBitmap.Height()).contains(fSelection)) {
    fSelected = false;
    fSelection = QRect();
  }
  View().ImageChanged();
  // Raised last, so a handler already finds the new scale and scroll ranges.
  vcl::DispatchEvent(this, [this] {
    if (fOnImageChange) fOnImageChange(this);
  });
}

void TKorvelView::SetAutoStretch(bool v) {
  fAutoStretch = v;
  View().Relayout();
}

void TKorvelView::SetAutoShrink(bool v) {
  fAutoShrink = v;
  View().Relayout();
}

double TKorvelView::Zoom() const { return View().Zoom(); }

int32_t TKorvelView::ViewX() const { return View().horizontalScrollBar()->value(); }

int32_t TKorvelView::ViewY() const { return View().verticalScrollBar()->value(); }

void TKorvelView::SetViewXY(int32_t x, int32_t y) {
  View().horizontalScrollBar()->setValue(x);
  View().verticalScrollBar()->setValue(y);
}

TKVRectangle TKorvelView::SelectedRect() const {
  if (fBitmap.IsEmpty()) return {};
  if (!fSelected) return {0, 0, fBitmap.Width(), fBitmap.Height()};
  return {fSelection.x(), fSelection.y(), fSelection.width(), fSelection.height()};
}

void TKorvelView::Select(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TKVSelectOp /*op*/) {
  if (x1 == x2 || y1 == y2 || fBitmap.IsEmpty()) return;
  QPoint a(x1, y1);
  QPoint b(x2, y2);
  if (fSelectionBase == kvsbClientArea) {
    // Client points count from the whole widget, ToImage from its viewport, hence the mapping in
    // between.
    a = View().ToImage(View().viewport()->mapFrom(&View(), a));
    b = View().ToImage(View().viewport()->mapFrom(&View(), b));
  }
  // The upper limit is the width itself, as right is exclusive: x from 90 to 150 on a
  // 100-pixel-wide image selects 90 to 100, width 10.
  const auto clampX = [this](int v) { return std::clamp(v, 0, fBitmap.Width()); };
  const auto clampY = [this](int v) { return std::clamp(v, 0, fBitmap.Height()); };
  const int left = clampX(std::min(a.x(), b.x()));
  const int right = clampX(std::max(a.x(), b.x()));
  const int top = clampY(std::min(a.y(), b.y()));
  const int bottom = clampY(std::max(a.y(), b.y()));
  // A rectangle wholly outside the image collapses onto an edge here and leaves the previous
  // selection in place.
  if (left == right || top == bottom) return;
  SetSelection(QRect(left, top, right - left, bottom - top));
}

void TKorvelView::Deselect() {
  fSelected = false;
  fSelection = QRect();
  View().viewport()->update();
}

void TKorvelView::SetSelectionByUser(const QRect& rect) {
  if (fSelected && rect == fSelection) return;
  SetSelection(rect);
  vcl::DispatchEvent(this, [this] {
    if (fOnSelectionChanging) fOnSelectionChanging(this);
  });
}

void TKorvelView::SetSelection(const QRect& rect) {
  fSelection = rect;
  fSelected = true;
  View().viewport()->update();
}
