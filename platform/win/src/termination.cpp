// SIGINT and SIGTERM as a quit message, for loops without a GUI toolkit, and
// the files removed when one ends the process at once.
#include "win/termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "message_queue.h"
#include "posix_path.h"
#include "win/window.h"

namespace {

// A handful of files at once: a transfer file per scan running.
constexpr int kHeldFiles = 16;
constexpr size_t kLongestPath = 4096;

enum Slot : int { kFree, kFilling, kHeld };

struct HeldFile {
  std::atomic<int> state{kFree};
  char path[kLongestPath] = {};
};

HeldFile gHeld[kHeldFiles];

std::atomic<int> gSignal{0};
// Written by the handler, read by the thread that posts the quit message.
int gWakeFds[2] = {-1, -1};

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // Each of the two waits while the other's handler runs.
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

void OnSecondSignal(int signal) { KorvelEndAtOnce(signal); }

// Async-signal-safe only: the first signal is noted and one byte goes into
// the pipe; a second one ends the process at once, also one that arrived on
// another thread meanwhile.
void OnFirstSignal(int signal) {
  const int savedErrno = errno;
  int none = 0;
  if (!gSignal.compare_exchange_strong(none, signal)) KorvelEndAtOnce(signal);
  KorvelEndAtOnceOnTerminationSignals();
  const char byte = 1;
  (void)!write(gWakeFds[1], &byte, 1);
  errno = savedErrno;
}

void PostQuitWhenSignalled(std::shared_ptr<korvel::win::ThreadQueue> queue) {
  char byte = 0;
  while (read(gWakeFds[0], &byte, 1) < 0 && errno == EINTR) {
  }
  queue->PostQuit(0);
}

bool Install() {
  if (pipe2(gWakeFds, O_CLOEXEC) != 0) return false;
  korvel::win::OwnQueue();
  std::shared_ptr<korvel::win::ThreadQueue> queue = korvel::win::QueueOf(GetCurrentThreadId());
  // Waits for the process's whole life, so it is never joined.
  std::thread(PostQuitWhenSignalled, std::move(queue)).detach();
  Handle(SIGINT, &OnFirstSignal);
  Handle(SIGTERM, &OnFirstSignal);
  return true;
}

}  // namespace

BOOL KorvelQuitOnTerminationSignals(void) {
  static std::once_flag once;
  static bool installed = false;
  std::call_once(once, [] { installed = Install(); });
  return installed ? TRUE : FALSE;
}

int KorvelTerminationSignal(void) { return gSignal.load(); }

int KorvelRemoveAtTermination(LPCSTR path) {
  if (path == nullptr) return 0;
  const std::string file = korvel::win::PosixPath(path);
  if (file.empty() || file.size() >= kLongestPath) return 0;
  for (int i = 0; i < kHeldFiles; ++i) {
    int free = kFree;
    if (!gHeld[i].state.compare_exchange_strong(free, kFilling)) continue;
    std::memcpy(gHeld[i].path, file.c_str(), file.size() + 1);
    gHeld[i].state.store(kHeld);
    return i + 1;
  }
  return 0;
}

void KorvelForgetAtTermination(int mark) {
  if (mark < 1 || mark > kHeldFiles) return;
  int held = kHeld;
  gHeld[mark - 1].state.compare_exchange_strong(held, kFree);
}

void KorvelEndAtOnceOnTerminationSignals(void) {
  Handle(SIGINT, &OnSecondSignal);
  Handle(SIGTERM, &OnSecondSignal);
}

void KorvelEndAtOnce(int signal) {
  for (HeldFile& held : gHeld) {
    if (held.state.load() == kHeld) unlink(held.path);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  // Blocked while a handler runs, so unblocked here: the default action ends the process now.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}
