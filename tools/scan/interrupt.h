// SIGINT and SIGTERM as a request to stop the scan, as the program takes
// them: the first one calls `stop` from a thread of its own (so the scan is
// cancelled the ordinary way and every file is cleaned up); from then on both
// have their default action, so a second one ends the process at once. One
// at a time per process.
#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace korvel::scan {

class InterruptWatch {
 public:
  explicit InterruptWatch(std::function<void()> stop);
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  ~InterruptWatch();

  // The signal received, or 0.
  int Received() const { return fReceived.load(); }

 private:
  void Watch();

  std::function<void()> fStop;
  int fPipe[2] = {-1, -1};
  std::atomic<int> fReceived{0};
  std::thread fWatcher;
  struct sigaction fOldActions[2]{};  // of SIGINT and SIGTERM
};

}  // namespace korvel::scan
