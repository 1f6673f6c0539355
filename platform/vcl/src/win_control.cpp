/*
 * Keeps a container's child list and lays the children out inside its client area. AddControl and
 * RemoveControl maintain fControls, which layout and handle creation walk, and fTabList, which
 * gives the keyboard order. Realign reads each child's fDesign rectangle and passes the result to
 * ApplyBounds, taking unaligned children through AnchoredRect. UpdateTabChain climbs to the root
 * and links the focusable widgets of the whole tree.
 */
#include <algorithm>

#include "vcl/control.h"

TWinControl::~TWinControl() {
  // The children are detached, not deleted. Qt deletes child widgets together with their parent
  // widget, so each one is taken out with setParent(nullptr) to outlive this container.
  for (TControl* control : fControls) {
    control->fParent = nullptr;
    control->DestroyHandle();
    if (control->fWidget) {
      control->fWidget->hide();
      control->fWidget->setParent(nullptr);
    }
  }
}

int32_t TWinControl::ClientWidth() const { return Widget() ? Widget()->width() : Width(); }

int32_t TWinControl::ClientHeight() const { return Widget() ? Widget()->height() : Height(); }

void TWinControl::SetClientWidth(int32_t v) {
  // Width() - ClientWidth() is what the frame takes, and it is added to the wanted client size.
  // With a width of 320 and a client width of 300, asking for 400 sets 420.
  SetBounds(fDesign.x(), fDesign.y(), v + Width() - ClientWidth(), fDesign.height());
}

void TWinControl::SetClientHeight(int32_t v) {
  SetBounds(fDesign.x(), fDesign.y(), fDesign.width(), v + Height() - ClientHeight());
}

void TWinControl::HandleCreated() {
  for (TControl* control : fControls) control->CreateHandle();
}

// Aligned controls first, edge by edge in the order of their places, then
// the client control in what is left; the others follow their anchors.
void TWinControl::Realign() {
  // These four edges bound the space still free, and each aligned child moves one of them inward.
  // In a 400 x 300 area, a top child 30 high and a left child 100 wide leave the client control
  // (100, 30) with size 300 x 270.
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = ClientWidth();
  int32_t bottom = ClientHeight();
  auto aligned = [this](TAlign align, auto before) {
    std::vector<TControl*> list;
    for (TControl* c : fControls) {
      if (c->fAlign == align) list.push_back(c);
    }
    // Stable, so children at the same place keep their order in fControls.
    std::stable_sort(list.begin(), list.end(), before);
    return list;
  };
  for (TControl* c :
       aligned(alTop, [](TControl*a, TControl*b) { return a->fDesign.top() < b->fDesign.top(); })) {
    const int32_t h = c->fDesign.height();
    c->ApplyBounds(QRect(left, top, right - left, h));
    top += h;
  }
  for (TControl* c : aligned(alBottom, [](TControl*a, TControl*b) {
         return a->fDesign.bottom() > b->fDesign.bottom();
       })) {
    const int32_t h = c->fDesign.height();
    c->ApplyBounds(QRect(left, bottom - h, right - left, h));
    bottom -= h;
  }
  for (TControl* c : aligned(
           alLeft, [](TControl*a, TControl*b) { return a->fDesign.left() < b->fDesign.left(); })) {
    const int32_t w = c->fDesign.width();
    c->ApplyBounds(QRect(left, top, w, bottom - top));
    left += w;
  }
  for (TControl* c : aligned(alRight, [](TControl*a, TControl*b) {
         return a->fDesign.right() > b->fDesign.right();
       })) {
    const int32_t w = c->fDesign.width();
    c->ApplyBounds(QRect(right - w, top, w, bottom - top));
    right -= w;
  }
  for (TControl* c : fControls) {
    if (c->fAlign == alClient) {
      // Aligned children can use up more than there is: with a height of 100, a top child of 70
      // and a bottom child of 50 leave -20, which becomes 0.
      c->ApplyBounds(QRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0)));
    } else if (c->fAlign == alNone) {
      c->ApplyBounds(AnchoredRect(*c));
    }
  }
}

// An edge anchored on both sides stretches; anchored on the far side only it
// moves with it; anchored on neither it keeps its relative place.
QRect TWinControl::AnchoredRect(const TControl& control) const {
  QRect r = control.fDesign;
  // Without a recorded parent size there is nothing to measure growth against, so the design
  // rectangle stands.
  if (!control.fDesignParentSize.isValid()) return r;
  const int32_t dx = ClientWidth() - control.fDesignParentSize.width();
  const int32_t dy = ClientHeight() - control.fDesignParentSize.height();
  const TAnchors a = control.fAnchors;
  // If the parent grew from 300 to 360, dx is 60: a child 100 wide becomes 160 with both anchors,
  // moves by 60 with akRight alone, and moves by 30 with neither. With akLeft alone it stays put.
  if (a.Contains(akLeft) && a.Contains(akRight)) {
    r.setWidth(std::max(r.width() + dx, 0));
  } else if (a.Contains(akRight)) {
    r.translate(dx, 0);
  } else if (!a.Contains(akLeft)) {
    r.translate(dx / 2, 0);
  }
  if (a.Contains(akTop) && a.Contains(akBottom)) {
    r.setHeight(std::max(r.height() + dy, 0));
  } else if (a.Contains(akBottom)) {
    r.translate(0, dy);
  } else if (!a.Contains(akTop)) {
    r.translate(0, dy / 2);
  }
  return r;
}

void TWinControl::AddControl(TControl& control) {
  fControls.push_back(&control);
  if (control.HasTabOrder()) fTabList.push_back(&control);
}

void TWinControl::RemoveControl(TControl& control) {
  std::erase(fControls, &control);
  std::erase(fTabList, &control);
}

void TWinControl::UpdateTabChain() {
  // Starts from the root because the tab order crosses container borders.
  const TWinControl* root = this;
  while (root->Parent() != nullptr) root = root->Parent();
  std::vector<QWidget*> chain;
  root->CollectFocusChain(chain);
  for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TWinControl::CollectFocusChain(std::vector<QWidget*>& chain) const {
  for (TControl* c : fTabList) {
    // A container comes before its own children, and one that takes no tab focus itself still
    // contributes them.
    if (c->fWidget && (c->fWidget->focusPolicy() & Qt::TabFocus) != 0) {
      chain.push_back(c->fWidget);
    }
    if (const auto* container = dynamic_cast<const TWinControl*>(c)) {
      container->CollectFocusChain(chain);
    }
  }
}
