/*
 * Copies the path unchanged into malloc memory that the caller frees; null gives null.
 */
#include <cstdlib>
#include <cstring>

#include "win/files.h"

char* KorvelPosixPath(LPCSTR path) {
  if (path == nullptr) return nullptr;
  const size_t size = std::strlen(path) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy != nullptr) std::memcpy(copy, path, size);
  return copy;
}
