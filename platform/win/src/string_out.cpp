/*
 * Both functions take the buffer size with the terminator included and return lengths without it.
 */
#include "string_out.h"

#include <algorithm>
#include <cstring>

namespace korvel::win {

UINT CopyOrNeeded(std::string_view text, char* buf, UINT size) {
  // "abc" with size 3 returns 4 and writes nothing; with size 4 it returns 3.
  if (buf == nullptr || text.size() >= size) return static_cast<UINT>(text.size() + 1);
  std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = '\0';
  return static_cast<UINT>(text.size());
}

int CopyTruncated(std::string_view text, char* buf, int size) {
  if (buf == nullptr || size <= 0) return 0;
  const size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, text.data(), length);
  buf[length] = '\0';
  return static_cast<int>(length);
}

}  // namespace korvel::win
