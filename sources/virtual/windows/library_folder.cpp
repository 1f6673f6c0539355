/*
 * Finds the folder of the module this code is linked into by looking up the address of
 * LibraryFolder itself, so a DLL gets its own folder, not the host program's.
 */
#include "sources/virtual/library_folder.h"

#include <windows.h>

namespace vscan {

std::optional<std::string> LibraryFolder() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&LibraryFolder), &module)) {
    return std::nullopt;
  }
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  // A length of MAX_PATH means a truncated path.
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  const std::string library(path, length);
  const size_t separator = library.find_last_of("\\/");
  return separator == std::string::npos ? "." : library.substr(0, separator);
}

}  // namespace vscan
