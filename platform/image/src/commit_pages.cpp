#include "commit_pages.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace kvimage {

void CommitPages([[maybe_unused]] uint8_t* bytes, [[maybe_unused]] size_t size) {
#ifdef MADV_POPULATE_WRITE
  constexpr uintptr_t kPage = 4096;
  const auto first = reinterpret_cast<uintptr_t>(bytes);
  const uintptr_t begin = (first + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (first + size) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
}

}  // namespace kvimage
