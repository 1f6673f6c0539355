// The Windows directory: KORVEL_WINDIR, else the folder of this library,
// which in a build or an installation is the one with TWAIN_32.DLL.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "string_out.h"
#include "win/files.h"

namespace {

std::string libraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&GetWindowsDirectoryA), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  std::error_code error;
  const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
  return error ? std::string() : library.parent_path().string();
}

}  // namespace

UINT GetWindowsDirectoryA(LPSTR buf, UINT size) {
  // Read at each call: tests and the program may point it elsewhere.
  const char* configured = std::getenv("KORVEL_WINDIR");
  std::string folder =
      configured != nullptr && *configured != '\0' ? std::string(configured) : libraryFolder();
  if (folder.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return korvel::win::CopyOrNeeded(folder, buf, size);
}

DWORD GetTempPathA(DWORD size, LPSTR buf) {
  const char* configured = std::getenv("TMPDIR");
  std::string folder = configured != nullptr && *configured != '\0' ? configured : "/tmp";
  if (folder.back() != '/') folder.push_back('/');
  return korvel::win::CopyOrNeeded(folder, buf, size);
}
