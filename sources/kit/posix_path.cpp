#include "sources/kit/posix_path.h"

#include <cstdlib>

#include "win/files.h"

namespace korvel::source {

std::string PosixPath(const std::string& path) {
  char* converted = KorvelPosixPath(path.c_str());
  if (converted == nullptr) return path;
  std::string result = converted;
  std::free(converted);
  return result;
}

}  // namespace korvel::source
