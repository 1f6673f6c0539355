/*
 * A container control over a QFrame, whose outer bevel is drawn by the frame's style.
 */
#include "vcl/extctrls.h"

#include <QFrame>

TPanel::TPanel(TComponent* owner) : TWinControl(owner, std::make_unique<QFrame>(), "TPanel") {
  // Applies the field's initial value, as the frame does not know it yet.
  SetBevelOuter(fBevelOuter);
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
  fBevelOuter = bevel;
  auto& frame = *static_cast<QFrame*>(Widget());
  switch (bevel) {
    case bvNone:
      frame.setFrameStyle(QFrame::NoFrame);
      break;
    case bvLowered:
      frame.setFrameStyle(QFrame::Panel | QFrame::Sunken);
      break;
    case bvRaised:
      frame.setFrameStyle(QFrame::Panel | QFrame::Raised);
      break;
  }
}
