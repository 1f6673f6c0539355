// libsane's life, in the worker program: started when the first user comes,
// ended when the last one goes. Listing, every open device and a listing
// still running past its bound each hold a session.
#pragma once

#include <memory>

namespace ksane {

class SaneSession {
 public:
  // A hold on the running session, starting it if needed; null when
  // sane_init fails (logged).
  static std::shared_ptr<SaneSession> Acquire();

  SaneSession(const SaneSession&) = delete;
  SaneSession& operator=(const SaneSession&) = delete;
  ~SaneSession();

 private:
  SaneSession() = default;
};

}  // namespace ksane
