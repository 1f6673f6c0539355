// The order in which the engine looks for the manager.
#include "twain/connection/manager_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::test {
namespace {

TEST(ManagerSearchTest, TheWindowsDirectoryComesFirstThenTheSystemsManagers) {
  const struct {
    std::string windowsDir, systemDir;
    std::vector<std::string> paths;
  } cases[] = {
      {"C:\\WINDOWS",
       "C:\\WINDOWS\\system32",
       {"C:\\WINDOWS\\TWAIN_32.DLL", "C:\\WINDOWS\\system32\\TWAINDSM.DLL",
        "C:\\WINDOWS\\system32\\TWAIN_32.DLL"}},
      // The POSIX layer has no system directory: the Windows directory alone.
      {"/tmp/windir", "", {"/tmp/windir\\TWAIN_32.DLL"}},
      {"", "C:", {"C:TWAINDSM.DLL", "C:TWAIN_32.DLL"}},
      {"", "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::ManagerLibraryCandidates(c.windowsDir, c.systemDir), c.paths)
        << c.windowsDir << " | " << c.systemDir;
  }
}

// The library path's folders first, in their order, then the usual ones;
// the versioned name before the plain one.
TEST(ManagerSearchTest, TheStandardManagerIsLookedForAlongTheLibraryPathFirst) {
  const std::vector<std::string> usual = {"/usr/local/lib",
                                          "/usr/local/lib64",
                                          "/usr/lib/x86_64-linux-gnu",
                                          "/usr/lib64",
                                          "/usr/lib",
                                          "/lib/x86_64-linux-gnu",
                                          "/lib"};
  const struct {
    std::string libraryPath;
    std::vector<std::string> first;
  } cases[] = {
      {"", {}},
      {"/opt/twain", {"/opt/twain"}},
      {"/a::/b/:", {"/a", "/b/"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> expected;
    for (const char* name : {"libtwaindsm.so.2", "libtwaindsm.so"}) {
      std::vector<std::string> folders = c.first;
      folders.insert(folders.end(), usual.begin(), usual.end());
      for (const std::string& folder : folders) {
        expected.push_back(folder + (folder.back() == '/' ? "" : "/") + name);
      }
    }
    EXPECT_EQ(engine::StandardManagerCandidates(c.libraryPath), expected) << c.libraryPath;
  }
  // Folders of its own instead of the usual ones; none at all.
  EXPECT_EQ(
      engine::StandardManagerCandidates("/a", std::string("/b:/c")),
      (std::vector<std::string>{"/a/libtwaindsm.so.2", "/b/libtwaindsm.so.2", "/c/libtwaindsm.so.2",
                                "/a/libtwaindsm.so", "/b/libtwaindsm.so", "/c/libtwaindsm.so"}));
  EXPECT_EQ(engine::StandardManagerCandidates("", std::string()), std::vector<std::string>{});
}

}  // namespace
}  // namespace korvel::test
