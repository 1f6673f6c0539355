#include "sources/kit/transfer_watch.h"

namespace korvel::source {
namespace {

thread_local TransferWatch* tWatch = nullptr;

}  // namespace

bool TransferGoesOn(int32_t rows, int32_t total) {
  return tWatch == nullptr || tWatch->GoesOn(rows, total);
}

WatchedRequest::WatchedRequest(TransferWatch* watch) : fOuter(tWatch) { tWatch = watch; }

WatchedRequest::~WatchedRequest() { tWatch = fOuter; }

}  // namespace korvel::source
