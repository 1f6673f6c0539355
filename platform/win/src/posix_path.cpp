/*
 * Swaps backslashes for slashes in a copy of the path, which must not be null in PosixPath.
 */
#include "posix_path.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "win/files.h"

namespace korvel::win {

std::string PosixPath(const char* path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

}  // namespace korvel::win

// The caller releases the result with free; null means a null path or no memory.
char* KorvelPosixPath(LPCSTR path) {
  if (path == nullptr) return nullptr;
  const std::string converted = korvel::win::PosixPath(path);
  char* copy = static_cast<char*>(std::malloc(converted.size() + 1));
  if (copy != nullptr) std::memcpy(copy, converted.c_str(), converted.size() + 1);
  return copy;
}
