#include "page_populator.h"

#include <algorithm>

#if __has_include(<sched.h>)
#include <sched.h>
#endif

#include "commit_pages.h"

namespace kvimage {

#ifdef MADV_POPULATE_WRITE

namespace {

// Small enough that a stop waits for little, large enough that the steps
// cost nothing next to the faults.
constexpr size_t kChunk = size_t{4} << 20;

// Chunks from the first whole page on, so that no page falls between two.
void Populate(std::stop_token stop, uint8_t* bytes, size_t size) {
  const size_t skipped = (kPageSize - reinterpret_cast<uintptr_t>(bytes) % kPageSize) % kPageSize;
  if (size <= skipped) return;
  for (size_t done = skipped; done < size && !stop.stop_requested(); done += kChunk) {
    // A system short of memory leaves the rest to the writer.
    if (!CommitPages(bytes + done, std::min(kChunk, size - done))) return;
  }
}

}  // namespace

bool TPagePopulator::Helps() {
#ifdef CPU_COUNT
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  return sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) > 1;
#else
  return true;
#endif
}

TPagePopulator::TPagePopulator(uint8_t* bytes, size_t size) : fThread(Populate, bytes, size) {}

#else

bool TPagePopulator::Helps() { return false; }

TPagePopulator::TPagePopulator(uint8_t*, size_t) {}

#endif

}  // namespace kvimage
