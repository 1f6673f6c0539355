// What the I/O component needs of the image view it is attached to: the
// image it writes into in place, that image's parameters, the notices and
// the refresh. The view sits above this layer and implements it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "acquire/device_list.h"
#include "image/bitmap.h"
#include "image/io_params.h"

// The I/O notifications of the view.
enum TKVIONotice : uint8_t {
  kvioAcquireStart,  // an acquisition begins
  kvioOperationEnd,  // the operation has ended, successful or not
};

class TKVAttachedView {
 public:
  virtual ~TKVAttachedView() = default;

  virtual TKVBitmap& Bitmap() = 0;
  virtual TIOParams& IOParams() = 0;
  // The image or its parameters changed: show them.
  virtual void Update() = 0;

  virtual void IONotify(TKVIONotice notice) = 0;
  // Runs call later on the view's own thread, through its window's queue;
  // how a worker thread reaches the view.
  virtual void PostToView(std::function<void()> call) = 0;
  // The device-list dialog; true on OK with the chosen entry in chosen.
  virtual bool ShowDeviceListDialog(const TKVDeviceList& list, std::string& chosen) = 0;
};
