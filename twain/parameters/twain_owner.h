// What the scanner parameters object needs from the component that owns it.
// The I/O components implement it; the engine layer sits below them.
#pragma once

#include "rtl/component.h"
#include "win/types.h"

class TKVTwainParamsOwner {
 public:
  virtual ~TKVTwainParamsOwner() = default;
  // True for the multi-image I/O component, whose feeder options default on.
  virtual bool IsMultiImageIO() const = 0;
  // Makes TWAIN the selected API of the owner's acquisition parameters.
  virtual void SelectTwainApi() = 0;
};

// The window of the nearest windowed control up the owner chain, starting at
// the component itself; null when there is none or its window does not exist.
HWND OwnerWindowHandle(const TComponent* component);
