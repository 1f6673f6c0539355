/*
 * Asks the kernel to back large buffers with 2 MiB pages, if its settings allow that without a
 * stall. AdviseHugePages has both setting files judged on its first large block and keeps the
 * answer for the life of the process.
 */
#include "huge_pages.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <fstream>
#include <iterator>
#include <string>

namespace kvimage {
namespace {

std::string_view Chosen(std::string_view setting) {
  const size_t open = setting.find('[');
  const size_t close = setting.find(']', open);
  // Text without brackets, such as that of a file that could not be opened, gives an empty choice,
  // which matches no accepted setting and so means no advice.
  if (open == std::string_view::npos || close == std::string_view::npos) return {};
  return setting.substr(open + 1, close - open - 1);
}

#ifdef MADV_HUGEPAGE
std::string SettingText(const char* path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
#endif

}  // namespace

// "defer" and "never" leave compaction to the kernel's own threads; every
// other defrag choice makes the faulting thread compact for an advised block.
bool HugePagesServeWithoutStall(std::string_view enabled, std::string_view defrag) {
  const std::string_view use = Chosen(enabled), compact = Chosen(defrag);
  return (use == "always" || use == "madvise") && (compact == "defer" || compact == "never");
}

void AdviseHugePages([[maybe_unused]] uint8_t* bytes, [[maybe_unused]] size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  // Below 16 MiB nothing is asked. A block of that size holds at least seven whole huge pages at
  // any alignment, so end lies above begin.
  if (size < 8 * kHugePage) return;
  static const bool allowed =
      HugePagesServeWithoutStall(SettingText("/sys/kernel/mm/transparent_hugepage/enabled"),
                                 SettingText("/sys/kernel/mm/transparent_hugepage/defrag"));
  if (!allowed) return;
  const auto first = reinterpret_cast<uintptr_t>(bytes);
  const uintptr_t begin = (first + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (first + size) & ~(kHugePage - 1);
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace kvimage
