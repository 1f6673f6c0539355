// The manager connection through the built TWAIN_32.DLL in a temporary
// Windows directory.
#include "twain/connection/connection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine_test_support.h"
#include "twain/connection/global_settings.h"
#include "twain/source_list/source_ops.h"
#include "twain_test_environment.h"
#include "win/window.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

class ConnectionTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the library and the window are released while env
  // and its directory still exist.
  void TearDown() override { KVTW_FreeResources(&shared, nullptr); }

  // Each call uses a new list but the same shared, so anything reused between two listings was
  // kept in shared.
  bool List() {
    TKVSourceList list;
    return KVTW_GetSourceList(list, &shared, nullptr);
  }

  SettingsRestorer settings;
  TwainTestEnvironment env;
  TraceCapture trace;
  TKVTwainShared shared;
};

TEST_F(ConnectionTest, SecondListingReusesTheLibraryAndTheProxyWindow) {
  ASSERT_TRUE(List());
  EXPECT_TRUE(trace.Has("KVTW_LoadSourceManager : Load OK"));
  EXPECT_TRUE(trace.Has("CreateProxyWindow : Created"));
  EXPECT_TRUE(trace.Has("KVTW_UnloadSourceManager : Not Unloaded, for future uses"));
  EXPECT_TRUE(trace.Has("DestroyProxyWindow : Not destroyed, for future uses"));
  // Both handles are kept to compare after the second listing; equal values show that it used the
  // same library and window.
  const HMODULE library = shared.hDSMLib;
  const HWND proxy = shared.hproxy;
  ASSERT_NE(library, nullptr);
  ASSERT_TRUE(IsWindow(proxy));

  // Starts the trace afresh, as the Load OK of the first listing would otherwise break the check
  // that the second one didn't load.
  trace.Restart();
  ASSERT_TRUE(List());
  EXPECT_TRUE(trace.Has("KVTW_LoadSourceManager : Already loaded"));
  EXPECT_TRUE(trace.Has("CreateProxyWindow : Already created"));
  EXPECT_FALSE(trace.Has("KVTW_LoadSourceManager : Load OK"));
  EXPECT_EQ(shared.hDSMLib, library);
  EXPECT_EQ(shared.hproxy, proxy);
}

TEST_F(ConnectionTest, WithReleaseEveryListingUnloadsAndDestroys) {
  IncludeOption(kvtcReleaseTwainResources);
  // The second round shows that a full release leaves shared in a state from which everything can
  // be loaded and created again.
  for (int listing = 0; listing < 2; ++listing) {
    trace.Restart();
    ASSERT_TRUE(List());
    EXPECT_TRUE(trace.Has("KVTW_LoadSourceManager : Load OK"));
    EXPECT_TRUE(trace.Has("CreateProxyWindow : Created"));
    EXPECT_TRUE(trace.Has("KVTW_UnloadSourceManager : Unload OK"));
    EXPECT_TRUE(trace.Has("DestroyProxyWindow : Destroyed"));
    EXPECT_EQ(shared.hDSMLib, nullptr);
    EXPECT_EQ(shared.DSM_Entry, nullptr);
    EXPECT_EQ(shared.hproxy, nullptr);
  }
  EXPECT_FALSE(KVGlobalSettings().IsInsideTwain());
}

TEST_F(ConnectionTest, FreeResourcesReleasesWhatTheListingKept) {
  ASSERT_TRUE(List());
  // FreeResources sets shared.hproxy to null, so a copy is needed to check that the window itself
  // is gone and not just the field.
  const HWND proxy = shared.hproxy;
  KVTW_FreeResources(&shared, nullptr);
  EXPECT_EQ(shared.hDSMLib, nullptr);
  EXPECT_EQ(shared.DSM_Entry, nullptr);
  EXPECT_EQ(shared.hproxy, nullptr);
  EXPECT_FALSE(IsWindow(proxy));
}

// Setting the flag by hand stands for a running operation. The three calls treat their output
// differently when refused: SelectSource leaves the name, GetSourceList leaves the list with its
// one entry, and GetDefaultSourceName empties the name.
TEST_F(ConnectionTest, OperationsRefusedWhileAnotherRuns) {
  KVGlobalSettings().SetIsInsideTwain(true);
  trace.Restart();
  std::string name = "unchanged";
  EXPECT_FALSE(KVTW_SelectSource(name, &shared, nullptr, true));
  EXPECT_EQ(name, "unchanged");
  TKVSourceList list;
  list.push_back(std::make_unique<twain::TW_IDENTITY>());
  EXPECT_FALSE(KVTW_GetSourceList(list, &shared, nullptr));
  EXPECT_EQ(list.size(), 1u);
  KVTW_GetDefaultSourceName(&shared, nullptr, name);
  EXPECT_EQ(name, "");

  // No trace entries and no handles mean the calls were turned away before they tried to load the
  // manager.
  EXPECT_TRUE(trace.Entries().empty());
  EXPECT_EQ(shared.hDSMLib, nullptr);
  EXPECT_EQ(shared.hproxy, nullptr);
  // The flag belongs to the operation that set it. A refused call that cleared it would let
  // another one in while the first still runs.
  EXPECT_TRUE(KVGlobalSettings().IsInsideTwain());
}

// A listing creates a proxy window of its own; afterwards the caller's window must be the active
// one again.
TEST_F(ConnectionTest, OperationRestoresTheActiveWindow) {
  const HWND active = CreateWindowExA(0, "STATIC", "active", WS_POPUPWINDOW, 0, 0, 10, 10, nullptr,
                                      nullptr, nullptr, nullptr);
  SetActiveWindow(active);
  ASSERT_TRUE(List());
  EXPECT_EQ(GetActiveWindow(), active);
  EXPECT_FALSE(KVGlobalSettings().IsInsideTwain());
  DestroyWindow(active);
}

TEST(ManagerLibraryPathTest, SeparatorUnlessTheDirectoryEndsInAColon) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:", "C:TWAIN_32.DLL"},
      {"C:\\WINDOWS", "C:\\WINDOWS\\TWAIN_32.DLL"},
      {"C:\\WINDOWS\\", "C:\\WINDOWS\\\\TWAIN_32.DLL"},
      {"/tmp/windir", "/tmp/windir\\TWAIN_32.DLL"},
      {"x", "x\\TWAIN_32.DLL"},
  };
  for (const auto& [dir, path] : cases) EXPECT_EQ(korvel::engine::ManagerLibraryPath(dir), path);
}

// The environment is made without a manager library, so each test decides what lies at the
// manager's path, if anything.
class ManagerLoadingTest : public ::testing::Test {
 protected:
  // The record is local, but the library handle and entry point land in shared. They outlast this
  // call, and TearDown frees them.
  bool Load() {
    TGrec grec;
    KVTW_InitGrec(grec);
    grec.PTwainShared = &shared;
    return KVTW_LoadSourceManager(grec);
  }
  void TearDown() override { KVTW_FreeResources(&shared, nullptr); }

  SettingsRestorer settings;
  TwainTestEnvironment env{TwainEnvironmentOptions{.withManager = false}};
  TKVTwainShared shared;
  std::string built = KORVEL_BUILD_WINDIR "/TWAIN_32.DLL";
};

TEST_F(ManagerLoadingTest, MissingLibraryGivesFalseWithoutException) {
  std::string name = "unchanged";
  // Starts as true, so the false below has to come from the call.
  bool chosen = true;
  EXPECT_NO_THROW(chosen = KVTW_SelectSource(name, &shared, nullptr, true));
  EXPECT_FALSE(chosen);
  EXPECT_EQ(name, "unchanged");
  TKVSourceList list;
  EXPECT_FALSE(KVTW_GetSourceList(list, &shared, nullptr));
  KVTW_GetDefaultSourceName(&shared, nullptr, name);
  EXPECT_EQ(name, "");
  EXPECT_EQ(shared.hDSMLib, nullptr);
  EXPECT_FALSE(KVGlobalSettings().IsInsideTwain());
}

// Something of the right name exists at the path, so a mere test for existence would pass; loading
// must still report false.
TEST_F(ManagerLoadingTest, DirectoryOfTheLibrarysNameIsNotLoaded) {
  fs::create_directory(env.ManagerPath());
  EXPECT_FALSE(Load());
}

// The library is copied beside the environment's directory under the name drive:TWAIN_32.DLL,
// which is just what joining without a separator gives. With a backslash added the path would not
// match and Load would fail.
TEST_F(ManagerLoadingTest, DirectoryEndingInAColonGetsNoSeparator) {
  const fs::path parent = fs::path(env.WindowsDirectory()).parent_path();
  fs::copy_file(built, parent / "drive:TWAIN_32.DLL");
  const WindowsDirectoryOverride windir((parent / "drive:").string());
  EXPECT_TRUE(Load());
  EXPECT_NE(shared.DSM_Entry, nullptr);
}

// The directory already ends in a backslash and gets a second one, and the library has to load
// through that doubled separator too.
TEST_F(ManagerLoadingTest, OtherDirectoriesGetABackslash) {
  fs::copy_file(built, env.ManagerPath());
  const WindowsDirectoryOverride windir(env.WindowsDirectory() + "\\");
  EXPECT_TRUE(Load());
}

}  // namespace
}  // namespace korvel::test
