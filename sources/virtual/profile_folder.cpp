#include "sources/virtual/profile_folder.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace vscan {
namespace {

// Appends to the manager's log when KORVEL_DSM_LOG names one, else stderr.
void LogLine(const std::string& text) {
  const std::string line = "korvel_virtual: " + text + '\n';
  const char* path = std::getenv("KORVEL_DSM_LOG");
  if (path != nullptr && *path != '\0') {
    if (std::FILE* file = std::fopen(path, "a")) {
      std::fputs(line.c_str(), file);
      std::fclose(file);
      return;
    }
  }
  std::fputs(line.c_str(), stderr);
}

}  // namespace

std::string ProfileFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ProfileFolder), &info) == 0 || info.dli_fname == nullptr) {
    return "korvel_virtual";
  }
  std::string library = info.dli_fname;
  const size_t slash = library.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : library.substr(0, slash);
  return folder + "/korvel_virtual";
}

std::vector<DeviceProfile> ReadProfiles() {
  LoadedProfiles loaded = LoadProfiles(ProfileFolder());
  for (const std::string& error : loaded.errors) LogLine(error);
  return std::move(loaded.profiles);
}

}  // namespace vscan
