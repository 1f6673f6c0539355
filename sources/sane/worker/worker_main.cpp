// korvel-sane-worker: libsane and its backends for the SANE source, in a
// process of their own, so a backend that crashes, leaks or hangs costs this
// process and never the application. Started by the source with its socket
// and the shared row buffer on fixed descriptors.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "sources/sane/worker/worker_loop.h"
#include "sources/sane/worker_wire.h"

namespace {

// A backend call that never returns would keep this process after the
// application is gone; the parent's end is noticed from here.
void WatchParent() {
  const pid_t parent = getppid();
  std::thread([parent] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      if (getppid() != parent) _exit(0);
    }
  }).detach();
}

}  // namespace

int main() {
  using namespace korvel::saneworker;
  struct stat buffer {};
  if (fstat(kBufferFd, &buffer) != 0 || buffer.st_size <= 0) {
    std::fprintf(stderr, "korvel-sane-worker: started without its row buffer\n");
    return 2;
  }
  const size_t bytes = static_cast<size_t>(buffer.st_size);
  void* rows = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, kBufferFd, 0);
  if (rows == MAP_FAILED) {
    std::perror("korvel-sane-worker: row buffer");
    return 2;
  }
  WatchParent();
  // Without static destructors: a listing may still run inside libsane.
  _exit(Serve(kSocketFd, static_cast<uint8_t*>(rows), bytes));
}
