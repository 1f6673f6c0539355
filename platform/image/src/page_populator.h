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
  // Starts committing bytes..bytes + size from the start, a few MiB at a
  // time. Only advice: where the system offers no such step, nothing runs.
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
