#include "sources/virtual/profile_folder.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "sources/virtual/library_folder.h"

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
  const std::optional<std::string> folder = LibraryFolder();
  return folder ? *folder + "/korvel_virtual" : "korvel_virtual";
}

// A folder that cannot be read gives no device and a log line; nothing
// escapes into the manager's listing.
std::vector<DeviceProfile> ReadProfiles(GlassImages images) {
  try {
    LoadedProfiles loaded = LoadProfiles(ProfileFolder(), images);
    for (const std::string& error : loaded.errors) LogLine(error);
    return std::move(loaded.profiles);
  } catch (const std::exception& e) {
    LogLine("cannot read the profiles in " + ProfileFolder() + ": " + e.what());
    return {};
  }
}

bool DecodeGlassImage(DeviceProfile& profile) {
  const std::optional<std::string> problem = LoadGlassImageOf(profile);
  if (problem) LogLine(*problem);
  return !problem;
}

}  // namespace vscan
