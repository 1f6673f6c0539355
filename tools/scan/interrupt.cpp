/*
 * A signal leaves its handler as one byte in a pipe. A watcher thread blocked on the other end
 * records the number and cancels the linked job, which takes a lock a handler must not take. The
 * same lock keeps Watch and Link agreed on which job that is.
 */
#include "interrupt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <stdexcept>

namespace korvel::scan {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

// Written by the handler, read by the watcher.
volatile std::sig_atomic_t gWakeFd = -1;

// Async-signal-safe only: default actions back, the signal into the pipe.
void OnSignal(int signal) {
  const int savedErrno = errno;
  for (const int each : kSignals) std::signal(each, SIG_DFL);
  const char byte = static_cast<char>(signal);
  if (gWakeFd >= 0) (void)!write(gWakeFd, &byte, 1);
  errno = savedErrno;
}

}  // namespace

InterruptWatch::InterruptWatch() {
  // The pipe and the watcher must exist before the handlers are installed, or an early signal
  // would have nowhere to go.
  if (pipe2(fPipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot create a signal pipe");
  gWakeFd = fPipe[1];
  fWatcher = std::thread([this] { Watch(); });
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &fOldActions[i]);
}

InterruptWatch::~InterruptWatch() {
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &fOldActions[i], nullptr);
  gWakeFd = -1;
  close(fPipe[1]);  // ends the watcher's read
  fWatcher.join();
  close(fPipe[0]);
}

void InterruptWatch::Watch() {
  char signal = 0;
  ssize_t got = 0;
  do {
    got = read(fPipe[0], &signal, 1);
  } while (got < 0 && errno == EINTR);
  // Zero bytes mean the destructor closed the write end, so no job is cancelled.
  if (got != 1) return;
  const std::lock_guard<std::mutex> hold(fLock);
  fReceived = signal;
  if (fJob != nullptr) fJob->Cancel();
}

void InterruptWatch::Link(korvel::ScanJob* job) {
  const std::lock_guard<std::mutex> hold(fLock);
  fJob = job;
  if (fJob != nullptr && fReceived.load() != 0) fJob->Cancel();
}

}  // namespace korvel::scan
