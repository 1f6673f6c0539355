/*
 * Builds the ordered lists of paths where a manager library may lie, without looking at the disk.
 * The order is the preference, since the loader takes the first path that works. One list covers
 * the Windows and system directories, the other the standard Linux manager in colon-separated
 * folder lists.
 */
#include "twain/connection/manager_search.h"

#include <algorithm>
#include <iterator>

#include "twain/connection/connection.h"

namespace korvel::engine {
namespace {

// The versioned name comes first and so is preferred.
constexpr const char* kStandardNames[] = {"libtwaindsm.so.2", "libtwaindsm.so"};
constexpr const char* kUsualFolders[] = {"/usr/local/lib",
                                         "/usr/local/lib64",
                                         "/usr/lib/x86_64-linux-gnu",
                                         "/usr/lib64",
                                         "/usr/lib",
                                         "/lib/x86_64-linux-gnu",
                                         "/lib"};

// Empty parts are dropped: "/a::/b" gives "/a" and "/b". Callers rely on this, as they read the
// last character of each folder. The min turns a missing colon into the end of the list.
void AddFolders(std::vector<std::string>& folders, const std::string& list) {
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(':', start), list.size());
    if (end > start) folders.push_back(list.substr(start, end - start));
    start = end + 1;
  }
}

// The directory must not be empty because its last character is read; "C:\WINDOWS" gets a
// backslash before the name, while one ending in a colon gets none.
std::string LibraryPath(const std::string& dir, const char* name) {
  const std::string separator = dir.back() == ':' ? "" : "\\";
  return dir + separator + name;
}

}  // namespace

std::string ManagerLibraryPath(const std::string& dir) { return LibraryPath(dir, "TWAIN_32.DLL"); }

std::vector<std::string> ManagerLibraryCandidates(const std::string& windowsDir,
                                                  const std::string& systemDir) {
  std::vector<std::string> paths;
  if (!windowsDir.empty()) paths.push_back(ManagerLibraryPath(windowsDir));
  // In the system directory TWAINDSM.DLL goes before TWAIN_32.DLL; the Windows directory's
  // TWAIN_32.DLL precedes both.
  if (!systemDir.empty()) {
    paths.push_back(LibraryPath(systemDir, "TWAINDSM.DLL"));
    paths.push_back(ManagerLibraryPath(systemDir));
  }
  return paths;
}

std::vector<std::string> StandardManagerCandidates(const std::string& libraryPath,
                                                   const std::optional<std::string>& folders) {
  std::vector<std::string> searched;
  AddFolders(searched, libraryPath);
  if (folders) {
    AddFolders(searched, *folders);
  } else {
    searched.insert(searched.end(), std::begin(kUsualFolders), std::end(kUsualFolders));
  }
  std::vector<std::string> paths;
  // Names are the outer loop, so libtwaindsm.so.2 in the last folder still comes before
  // libtwaindsm.so in the first.
  for (const char* name : kStandardNames) {
    for (const std::string& folder : searched) {
      paths.push_back(folder + (folder.back() == '/' ? "" : "/") + name);
    }
  }
  return paths;
}

}  // namespace korvel::engine
