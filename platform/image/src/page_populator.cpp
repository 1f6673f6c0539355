#include "page_populator.h"

#include <algorithm>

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
    // A system without the step, or short of memory, leaves the rest to the writer.
    if (!CommitPages(bytes + done, std::min(kChunk, size - done))) return;
  }
}

}  // namespace

TPagePopulator::TPagePopulator(uint8_t* bytes, size_t size) : fThread(Populate, bytes, size) {}

#else

TPagePopulator::TPagePopulator(uint8_t*, size_t) {}

#endif

}  // namespace kvimage
