// SIGINT and SIGTERM as a request to close, answered inside the message loop.
#pragma once

#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <memory>

namespace vcl {

// While it exists, the first SIGINT or SIGTERM calls close() from the
// toolkit's event processing (so every loop, the engine's included, unwinds
// the ordinary way); a second one ends the process at once, by the signal's
// default action once the platform removed the files it holds for that
// (KorvelEndAtOnce). One at a time per process.
class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void()> close);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  void Received();

  std::function<void()> fClose;
  int fPipe[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> fNotifier;
  struct sigaction fOldInt {};
  struct sigaction fOldTerm {};
};

}  // namespace vcl
