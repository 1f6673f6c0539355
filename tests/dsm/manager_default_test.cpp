// The default source and the non-interactive user selection.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "manager_fixture.h"

namespace korvel::test {
namespace {

using namespace twain;

// Sets or unsets one variable for a test and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : fName(name) {
    // Copied before the change, since setenv and unsetenv may invalidate the pointer that getenv
    // returned.
    if (const char* old = std::getenv(name)) fOld = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() {
    // An empty fOld means the variable was not set at all, which differs from being set to an
    // empty string.
    if (fOld) {
      setenv(fName, fOld->c_str(), 1);
    } else {
      unsetenv(fName);
    }
  }

 private:
  // Only the pointer is kept, so the name has to outlive the object; the tests pass literals.
  const char* fName;
  std::optional<std::string> fOld;
};

class ManagerDefaultTest : public ManagerTest {
 protected:
  // Both libraries are in place before the manager is loaded. With nothing remembered, "A Flatbed"
  // comes first, so the tests choose other sources to tell a remembered choice from the fallback.
  void SetUp() override {
    fEnv.AddSourceLibrary(TEST_SOURCE_A);
    fEnv.AddSourceLibrary(TEST_SOURCE_B);
    LoadManager();
    ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  }
  // Returns an empty string when the file does not exist. Binary mode shows the line end as it was
  // written.
  std::string StoredDefault(const std::string& configDir) const {
    std::ifstream in(configDir + "/korvel/twain_dsm.conf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string DefaultName() {
    TW_IDENTITY record{};
    EXPECT_EQ(Identity(fApp, MSG_GETDEFAULT, record), TWRC_SUCCESS);
    return record.ProductName;
  }
  // Sets the answer of the non-interactive selection, then asks for it; the setting stays for
  // later selections in the same test.
  TW_UINT16 Select(const std::string& choice, TW_IDENTITY& record) {
    fEnv.SetUserSelect(choice);
    return Identity(fApp, MSG_USERSELECT, record);
  }
  TW_IDENTITY fApp = ApplicationIdentity("Default Test");
};

TEST_F(ManagerDefaultTest, WithNothingRememberedTheFirstSourceIsTheDefault) {
  EXPECT_EQ(DefaultName(), "A Flatbed");
  // Asking for the default must not write one down.
  EXPECT_FALSE(std::filesystem::exists(fEnv.ConfigDirectory() + "/korvel/twain_dsm.conf"));
}

TEST_F(ManagerDefaultTest, TheChosenSourceIsRememberedAsTheDefault) {
  TW_IDENTITY record{};
  ASSERT_EQ(Select("B Feeder", record), TWRC_SUCCESS);
  EXPECT_STREQ(record.ProductName, "B Feeder");
  EXPECT_STREQ(record.ProductFamily, "Test Source B");
  EXPECT_EQ(StoredDefault(fEnv.ConfigDirectory()), "B Feeder\n");

  // A later session of the manager finds it, for GETDEFAULT and for opening the default.
  ASSERT_EQ(CloseManager(fApp), TWRC_SUCCESS);
  // A new session starts like a new application, with Id 0.
  fApp.Id = 0;
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  EXPECT_EQ(DefaultName(), "B Feeder");
  // A record without name or Id asks for the default source.
  TW_IDENTITY source{};
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, source), TWRC_SUCCESS);
  EXPECT_STREQ(source.ProductName, "B Feeder");
}

TEST_F(ManagerDefaultTest, DefaultChoicePicksTheRememberedSource) {
  TW_IDENTITY record{};
  ASSERT_EQ(Select("A Feeder", record), TWRC_SUCCESS);
  // Cleared so that the name checked below can only come from the second selection.
  record = {};
  ASSERT_EQ(Select("default", record), TWRC_SUCCESS);
  EXPECT_STREQ(record.ProductName, "A Feeder");
}

// One answer that must count as a cancellation; name becomes the test's suffix, choice goes to
// Select.
struct CancelCase {
  const char* name;
  const char* choice;
};

class ManagerCancelTest : public ManagerDefaultTest,
                          public ::testing::WithParamInterface<CancelCase> {};

TEST_P(ManagerCancelTest, CancelsAndChangesNothing) {
  TW_IDENTITY record{};
  ASSERT_EQ(Select("B Flatbed", record), TWRC_SUCCESS);
  // A marker that shows whether the cancelled selection touched the caller's record.
  record = NamedSource("as it was");
  EXPECT_EQ(Select(GetParam().choice, record), TWRC_CANCEL);
  EXPECT_STREQ(record.ProductName, "as it was");
  // A cancellation is not a failure, so it leaves no condition code behind.
  EXPECT_EQ(ManagerCondition(fApp), TWCC_SUCCESS);
  EXPECT_EQ(DefaultName(), "B Flatbed");
}

INSTANTIATE_TEST_SUITE_P(Choices, ManagerCancelTest,
                         ::testing::Values(CancelCase{"Cancel", "cancel"},
                                           CancelCase{"None", "none"},
                                           CancelCase{"UnknownName", "No Such Scanner"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// As an editor on another system may save it.
TEST_F(ManagerDefaultTest, ARememberedSourceWrittenWithCrlfIsStillTheDefault) {
  std::filesystem::create_directories(fEnv.ConfigDirectory() + "/korvel");
  std::ofstream(fEnv.ConfigDirectory() + "/korvel/twain_dsm.conf", std::ios::binary)
      << "B Feeder\r\n";
  // With the carriage return left in the name no source would match, and the default would fall
  // back to "A Flatbed".
  EXPECT_EQ(DefaultName(), "B Feeder");
  TW_IDENTITY record{};
  ASSERT_EQ(Select("default", record), TWRC_SUCCESS);
  EXPECT_STREQ(record.ProductName, "B Feeder");
}

TEST_F(ManagerDefaultTest, ARememberedSourceThatIsGoneFallsBackToTheFirst) {
  // Nothing has been selected yet, so the folder for the file has to be made here.
  std::filesystem::create_directories(fEnv.ConfigDirectory() + "/korvel");
  std::ofstream(fEnv.ConfigDirectory() + "/korvel/twain_dsm.conf") << "Unplugged Scanner\n";
  EXPECT_EQ(DefaultName(), "A Flatbed");
}

TEST_F(ManagerDefaultTest, WithoutAnAbsoluteConfigHomeTheChoiceGoesUnderHome) {
  const std::string home = fEnv.ConfigDirectory() + "/home";
  ScopedVariable homeVariable("HOME", home.c_str());
  // A null pointer unsets XDG_CONFIG_HOME; the second round sets a relative path, which must be
  // ignored in the same way.
  for (const char* configHome : {static_cast<const char*>(nullptr), "relative/config"}) {
    ScopedVariable configVariable("XDG_CONFIG_HOME", configHome);
    TW_IDENTITY record{};
    // The choice differs between the rounds, so the file left by the first cannot satisfy the
    // second.
    const std::string choice = configHome == nullptr ? "A Feeder" : "B Feeder";
    ASSERT_EQ(Select(choice, record), TWRC_SUCCESS);
    EXPECT_EQ(StoredDefault(home + "/.config"), choice + "\n");
    // Taken literally, the relative path would have created a folder below the working directory.
    EXPECT_FALSE(std::filesystem::exists("relative/config"));
  }
  EXPECT_FALSE(std::filesystem::exists(fEnv.ConfigDirectory() + "/korvel"));
}

}  // namespace
}  // namespace korvel::test
