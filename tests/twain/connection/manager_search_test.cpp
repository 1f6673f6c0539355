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
  const struct {
    std::string libraryPath;
    std::vector<std::string> paths;
  } cases[] = {
      {"",
       {"/usr/local/lib/libtwaindsm.so.2", "/usr/local/lib64/libtwaindsm.so.2",
        "/usr/lib/x86_64-linux-gnu/libtwaindsm.so.2", "/usr/lib64/libtwaindsm.so.2",
        "/usr/lib/libtwaindsm.so.2", "/lib/x86_64-linux-gnu/libtwaindsm.so.2",
        "/lib/libtwaindsm.so.2", "/usr/local/lib/libtwaindsm.so", "/usr/local/lib64/libtwaindsm.so",
        "/usr/lib/x86_64-linux-gnu/libtwaindsm.so", "/usr/lib64/libtwaindsm.so",
        "/usr/lib/libtwaindsm.so", "/lib/x86_64-linux-gnu/libtwaindsm.so", "/lib/libtwaindsm.so"}},
      {"/opt/twain",
       {"/opt/twain/libtwaindsm.so.2", "/usr/local/lib/libtwaindsm.so.2",
        "/usr/local/lib64/libtwaindsm.so.2", "/usr/lib/x86_64-linux-gnu/libtwaindsm.so.2",
        "/usr/lib64/libtwaindsm.so.2", "/usr/lib/libtwaindsm.so.2",
        "/lib/x86_64-linux-gnu/libtwaindsm.so.2", "/lib/libtwaindsm.so.2",
        "/opt/twain/libtwaindsm.so", "/usr/local/lib/libtwaindsm.so",
        "/usr/local/lib64/libtwaindsm.so", "/usr/lib/x86_64-linux-gnu/libtwaindsm.so",
        "/usr/lib64/libtwaindsm.so", "/usr/lib/libtwaindsm.so",
        "/lib/x86_64-linux-gnu/libtwaindsm.so", "/lib/libtwaindsm.so"}},
      // Empty entries are no folder; a folder's own slash is kept.
      {"/a::/b/:",
       {"/a/libtwaindsm.so.2", "/b/libtwaindsm.so.2", "/usr/local/lib/libtwaindsm.so.2",
        "/usr/local/lib64/libtwaindsm.so.2", "/usr/lib/x86_64-linux-gnu/libtwaindsm.so.2",
        "/usr/lib64/libtwaindsm.so.2", "/usr/lib/libtwaindsm.so.2",
        "/lib/x86_64-linux-gnu/libtwaindsm.so.2", "/lib/libtwaindsm.so.2", "/a/libtwaindsm.so",
        "/b/libtwaindsm.so", "/usr/local/lib/libtwaindsm.so", "/usr/local/lib64/libtwaindsm.so",
        "/usr/lib/x86_64-linux-gnu/libtwaindsm.so", "/usr/lib64/libtwaindsm.so",
        "/usr/lib/libtwaindsm.so", "/lib/x86_64-linux-gnu/libtwaindsm.so", "/lib/libtwaindsm.so"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::StandardManagerCandidates(c.libraryPath), c.paths) << c.libraryPath;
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
