// The worker program as the SANE source sees it: started beside this library
// with a socket and a shared row buffer, asked one request at a time, and
// ended when the session ends. One that dies, or does not answer within the
// bound where a bound applies, is killed and reaped, and says why it stopped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sources/sane/worker_wire.h"

namespace korvel::saneworker {

// How long cancel, close and exit may take; KORVEL_SANE_WORKER_BOUND_MS sets another.
std::chrono::milliseconds WorkerBound();
// How long the worker stays after its last user, for the next one (a listing
// and the opening that follows, the scans of one sitting);
// KORVEL_SANE_WORKER_LINGER_MS sets another time, 0 for none.
std::chrono::milliseconds WorkerLinger();

class WorkerProcess {
 public:
  // The worker, past its hello; null with the reason in `error`.
  static std::unique_ptr<WorkerProcess> Start(std::string& error);
  // A worker loop already serving `socket` in this process (the fuzz target
  // runs one on a thread), past its hello, with its row buffer; it takes the socket.
  static std::unique_ptr<WorkerProcess> InProcess(int socket, const uint8_t* buffer, size_t bytes,
                                                  std::string& error);
  ~WorkerProcess();
  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;

  // The reply to one request; nothing once the worker has stopped (it is
  // killed when it overruns `bound`). `meanwhile` runs every few
  // milliseconds while the reply is awaited.
  std::optional<FieldReader> Call(Op op, const Fields& request,
                                  std::optional<std::chrono::milliseconds> bound,
                                  const std::function<void()>& meanwhile = {});
  bool Running() const { return fStopped.empty(); }
  // Why it stopped: "The scanner driver stopped: ...".
  const std::string& Stopped() const { return fStopped; }
  int32_t InitStatus() const { return fInitStatus; }

  const uint8_t* Buffer() const { return static_cast<const uint8_t*>(fBuffer); }
  size_t BufferBytes() const { return fBufferBytes; }

 private:
  WorkerProcess(pid_t pid, int socket, void* buffer, size_t bytes);
  static std::unique_ptr<WorkerProcess> Greeted(std::unique_ptr<WorkerProcess> worker,
                                                std::string& error);
  void Stop(const std::string& why);
  std::string Reap();

  pid_t fPid;  // 0 for a loop in this process, whose buffer is not ours
  int fSocket;
  void* fBuffer;
  size_t fBufferBytes;
  int32_t fInitStatus = 0;
  std::string fStopped;
};

}  // namespace korvel::saneworker
