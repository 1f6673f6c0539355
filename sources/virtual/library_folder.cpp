/*
 * Asks the dynamic loader which file holds this very function and cuts its name at the last slash;
 * without one, "." stands in.
 */
#include "sources/virtual/library_folder.h"

#include <dlfcn.h>

namespace vscan {

std::optional<std::string> LibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr) {
    return std::nullopt;
  }
  const std::string library = info.dli_fname;
  const size_t slash = library.rfind('/');
  return slash == std::string::npos ? "." : library.substr(0, slash);
}

}  // namespace vscan
