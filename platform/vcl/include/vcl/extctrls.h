// Panels.
#pragma once

#include "vcl/control.h"

// Unscoped, so the bv prefix keeps these names apart from others in the global namespace.
enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* owner);

  TBevelCut BevelOuter() const { return fBevelOuter; }
  void SetBevelOuter(TBevelCut bevel);

 private:
  TBevelCut fBevelOuter = bvRaised;
};
