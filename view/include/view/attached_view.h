// What an I/O component needs of the view it is attached to: the image it
// writes into in place, that image's parameters, and the refresh after a
// change. Declared low enough for the acquisition front to use it.
#pragma once

#include "image/bitmap.h"
#include "image/io_params.h"

class TKVAttachedView {
 public:
  virtual ~TKVAttachedView() = default;

  virtual TKVBitmap& Bitmap() = 0;
  virtual TIOParams& IOParams() = 0;
  // The image or its parameters changed: show them.
  virtual void Update() = 0;
};
