// The component base: an owner chain, and the window of windowed controls.
// Lets the layers without a GUI find the window of the control that owns them.
#pragma once

#include "win/types.h"

class TComponent {
 public:
  explicit TComponent(TComponent* owner) : fOwner(owner) {}
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  virtual ~TComponent() = default;

  TComponent* Owner() const { return fOwner; }

  // A windowed control answers true and gives its window once it exists.
  virtual bool IsWindowedControl() const { return false; }
  virtual bool HandleAllocated() const { return false; }
  virtual HWND Handle() const { return nullptr; }

 private:
  TComponent* fOwner;
};
