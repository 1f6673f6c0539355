// An open SANE device: sane_open on making, sane_close on every way out,
// with the session held for as long as the handle lives.
#pragma once

#include <sane/sane.h>

#include <memory>
#include <string>

#include "sources/sane/sane_client.h"
#include "sources/sane/sane_session.h"

namespace ksane {

class DeviceHandle {
 public:
  DeviceHandle(std::shared_ptr<SaneSession> session, SANE_Handle handle)
      : fSession(std::move(session)), fHandle(handle) {}
  ~DeviceHandle() { korvel::saneworker::Close(fHandle); }
  DeviceHandle(const DeviceHandle&) = delete;
  DeviceHandle& operator=(const DeviceHandle&) = delete;

  SANE_Handle Get() const { return fHandle; }

 private:
  std::shared_ptr<SaneSession> fSession;  // released after sane_close
  SANE_Handle fHandle;
};

}  // namespace ksane
