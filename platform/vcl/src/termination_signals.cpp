#include "termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "rtl/exceptions.h"
#include "vcl/dispatch.h"
#include "win/termination.h"

namespace vcl {

namespace {

// Written by the handler, read by the notifier.
volatile std::sig_atomic_t gWakeFd = -1;

// Whether the first signal arrived since the handlers were installed.
std::atomic<bool> gTaken{false};

// Async-signal-safe only: one byte into the pipe for the first signal; a
// second one ends the process at once, also one that arrived on another
// thread meanwhile.
void OnSignal(int signal) {
  const int savedErrno = errno;
  if (gTaken.exchange(true)) KorvelEndAtOnce(signal);
  KorvelEndAtOnceOnTerminationSignals();
  const char byte = 1;
  if (gWakeFd >= 0) (void)!write(gWakeFd, &byte, 1);
  errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> close) : fClose(std::move(close)) {
  if (pipe2(fPipe, O_CLOEXEC | O_NONBLOCK) != 0) throw Exception("Cannot create a signal pipe");
  gWakeFd = fPipe[1];
  gTaken = false;
  fNotifier = std::make_unique<QSocketNotifier>(fPipe[0], QSocketNotifier::Read);
  QObject::connect(fNotifier.get(), &QSocketNotifier::activated, fNotifier.get(),
                   [this] { Received(); });
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  // Each of the two waits while the other's handler runs.
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &fOldInt);
  sigaction(SIGTERM, &action, &fOldTerm);
}

TerminationSignals::~TerminationSignals() {
  // The old actions come back before the pipe closes, so a later signal no longer enters OnSignal.
  sigaction(SIGINT, &fOldInt, nullptr);
  sigaction(SIGTERM, &fOldTerm, nullptr);
  gWakeFd = -1;
  fNotifier.reset();
  close(fPipe[0]);
  close(fPipe[1]);
}

void TerminationSignals::Received() {
  char bytes[16];
  while (read(fPipe[0], bytes, sizeof bytes) > 0) {
  }
  fNotifier->setEnabled(false);
  DispatchEvent(nullptr, fClose);
}

}  // namespace vcl
