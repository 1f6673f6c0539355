// What a driver's image asks while it makes rows inside one transfer
// request: whether the transfer goes on. The connection sets the watch of the
// request (its indicators), so a native or file transfer, made whole in one
// request, hears the user's Cancel between rows as a memory transfer does
// between strips; and the application's windows keep painting meanwhile.
#pragma once

#include <cstdint>

namespace korvel::source {

class TransferWatch {
 public:
  virtual ~TransferWatch() = default;
  // Rows received of the image's rows (-1: not known); false once the user
  // cancelled.
  virtual bool GoesOn(int32_t rows, int32_t total) = 0;
  // Called every few milliseconds while the device is slow within a row, so
  // the windows paint meanwhile.
  virtual void Waits() = 0;
};

// False when the watch of the current request says the user cancelled; true
// without one.
bool TransferGoesOn(int32_t rows, int32_t total);
// While the device is slow: the watch of the current request, if any, hears of it.
void TransferWaits();

// The watch of one request while it lives.
class WatchedRequest {
 public:
  explicit WatchedRequest(TransferWatch* watch);
  ~WatchedRequest();
  WatchedRequest(const WatchedRequest&) = delete;
  WatchedRequest& operator=(const WatchedRequest&) = delete;

 private:
  TransferWatch* fOuter;
};

}  // namespace korvel::source
