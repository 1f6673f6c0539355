/*
 * Turns the Windows and system directory texts into the ordered list of full paths to try for the
 * manager. Only text is built here: nothing is looked up on disk, so a listed path may name no
 * file.
 */
#include "twain/connection/manager_search.h"

#include "twain/connection/connection.h"

namespace korvel::engine {
namespace {

// dir must not be empty, because back() reads its last character; ManagerLibraryCandidates tests
// for that before it calls. "C:\Windows" gets a backslash before the name, while "D:" becomes
// "D:TWAIN_32.DLL".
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
  if (!systemDir.empty()) {
    paths.push_back(LibraryPath(systemDir, "TWAINDSM.DLL"));
    paths.push_back(ManagerLibraryPath(systemDir));
  }
  return paths;
}

}  // namespace korvel::engine
