/*
 * Copies bytes into and out of the stream at one shared position, which both calls advance.
 */
#include "rtl/memory_stream.h"

#include <algorithm>
#include <cstring>

void TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return;
  if (fPosition + count > fData.size()) fData.resize(fPosition + count);
  std::memcpy(fData.data() + fPosition, buffer, count);
  fPosition += count;
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
  // The position never exceeds the size, so the subtraction cannot wrap.
  const size_t n = std::min(count, fData.size() - fPosition);
  if (n > 0) std::memcpy(buffer, fData.data() + fPosition, n);
  fPosition += n;
  return n;
}
