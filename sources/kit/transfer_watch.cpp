#include "sources/kit/transfer_watch.h"

namespace korvel::source {
namespace {

// Not thread_local: the module may be unloaded while the application's
// threads live on, and the application's requests come from one thread.
TransferWatch* gWatch = nullptr;

}  // namespace

bool TransferGoesOn(int32_t rows, int32_t total) {
  return gWatch == nullptr || gWatch->GoesOn(rows, total);
}

void TransferWaits() {
  if (gWatch != nullptr) gWatch->Waits();
}

WatchedRequest::WatchedRequest(TransferWatch* watch) : fOuter(gWatch) { gWatch = watch; }

WatchedRequest::~WatchedRequest() { gWatch = fOuter; }

}  // namespace korvel::source
