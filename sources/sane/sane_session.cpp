#include "sources/sane/sane_session.h"

#include <sane/sane.h>

#include <mutex>

#include "sources/sane/sane_log.h"

namespace ksane {
namespace {

// The holds and the calls into libsane that start and end it change together.
std::mutex& SessionMutex() {
  static std::mutex mutex;
  return mutex;
}

int& Holds() {
  static int holds = 0;
  return holds;
}

}  // namespace

std::shared_ptr<SaneSession> SaneSession::Acquire() {
  std::lock_guard lock(SessionMutex());
  if (Holds() == 0) {
    SANE_Int version = 0;
    const SANE_Status status = sane_init(&version, nullptr);
    if (status != SANE_STATUS_GOOD) {
      Log(std::string("sane_init failed: ") + sane_strstatus(status));
      return nullptr;
    }
  }
  ++Holds();
  return std::shared_ptr<SaneSession>(new SaneSession);
}

SaneSession::~SaneSession() {
  std::lock_guard lock(SessionMutex());
  if (--Holds() == 0) sane_exit();
}

}  // namespace ksane
