/*
 * Shrinks the range to the whole pages inside it and asks the kernel to populate those for
 * writing.
 */
#include "commit_pages.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace kvimage {

bool CommitPages([[maybe_unused]] uint8_t* bytes, [[maybe_unused]] size_t size) {
#ifdef MADV_POPULATE_WRITE
  const auto first = reinterpret_cast<uintptr_t>(bytes);
  // The start rounds up and the end down: bytes 100 to 9000 give 4096 to 8192.
  const uintptr_t begin = (first + kPageSize - 1) & ~(kPageSize - 1);
  const uintptr_t end = (first + size) & ~(kPageSize - 1);
  if (end > begin)
    return madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
  return true;
#else
  return false;
#endif
}

}  // namespace kvimage
