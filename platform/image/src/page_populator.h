// The memory of a large block taken from the system on a helper thread,
// ahead of the writer that fills it from its start: the page faults then
// happen on another core while the data is still on its way.
#pragma once

#include <cstddef>
#include <cstdint>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#ifdef MADV_POPULATE_WRITE
#include <thread>
#endif

namespace kvimage {

class TPagePopulator {
 public:
  // Whether a helper can run beside the writer: the system offers the step
  // and the calling thread may run on more than one core (on one, a helper
  // would only take turns with the writer, at the cost of a thread).
  static bool Helps();

  // Starts committing bytes..bytes + size from the start, a few MiB at a
  // time. Only advice: a system short of memory leaves the rest to the writer.
  TPagePopulator(uint8_t* bytes, size_t size);
  // Stops after the chunk under way and waits for the thread: the block may
  // be freed, moved or reallocated once this returns.
  ~TPagePopulator() = default;
  TPagePopulator(const TPagePopulator&) = delete;
  TPagePopulator& operator=(const TPagePopulator&) = delete;

 private:
#ifdef MADV_POPULATE_WRITE
  std::jthread fThread;
#endif
};

}  // namespace kvimage
