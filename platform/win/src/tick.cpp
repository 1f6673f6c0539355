// The 32-bit millisecond tick counter, with a movable origin.
#include "win/tick.h"

#include <atomic>
#include <chrono>

namespace {

std::atomic<DWORD> offset{0};

DWORD monotonicMilliseconds() {
  const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace

// Unsigned arithmetic: the sum wraps after 2^32 milliseconds.
DWORD GetTickCount(void) { return monotonicMilliseconds() + offset.load(); }

void KorvelSetTickCount(DWORD value) { offset.store(value - monotonicMilliseconds()); }
