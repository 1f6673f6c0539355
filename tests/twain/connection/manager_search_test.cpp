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

}  // namespace
}  // namespace korvel::test
