// The manager with the virtual scanner: one library announcing a source per
// device profile.
#include <algorithm>
#include <exception>

#include "manager_fixture.h"

namespace korvel::test {
namespace {

using namespace twain;

// Checks the virtual scanner as the manager presents it, tracing listings, opened records and
// answers back to the text of the device profiles. SetUp writes two profiles but does not load the
// manager, so a test first adds the profiles or libraries it needs and then calls Start, which
// loads and opens it. Profiles can also be added after Start, and the next listing picks them up.
class ManagerVirtualScannerTest : public ManagerTest {
 protected:
  void SetUp() override {
    // Added before a_first.profile on purpose of the listing order: Virtual One still comes first,
    // so sources do not follow the order in which profiles were added.
    fEnv.AddProfile("b_second.profile", "product_name = Virtual Two\npreferred_buffer = 32768\n");
    fEnv.AddProfile("a_first.profile",
                    "product_name = Virtual One\n"
                    "manufacturer = Korvel Labs\n"
                    "product_family = Bench Scanners\n"
                    "version_info = 3.4 beta\n"
                    "version_major = 3\n"
                    "version_minor = 4\n");
  }
  void Start() {
    LoadManager();
    ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  }
  TW_IDENTITY fApp = ApplicationIdentity("Virtual Scanner Test");
};

TEST_F(ManagerVirtualScannerTest, ListsOneSourcePerProfileAfterTheLibrariesBeforeIt) {
  fEnv.AddSourceLibrary(TEST_SOURCE_A);  // test_source_a.ds comes after korvel_virtual.ds
  Start();
  EXPECT_EQ(ListSources(fApp), (std::vector<std::string>{"Virtual One", "Virtual Two", "A Flatbed",
                                                         "A Feeder", "A Refuses"}));
}

TEST_F(ManagerVirtualScannerTest, ProfilesAreReadAgainForEveryListing) {
  Start();
  ASSERT_EQ(ListSources(fApp).size(), 2u);
  // Added while the manager is open and has already listed two sources, so a list kept from the
  // first pass would miss it.
  fEnv.AddProfile("c_third.profile", "product_name = Virtual Three\n");
  EXPECT_EQ(ListSources(fApp),
            (std::vector<std::string>{"Virtual One", "Virtual Two", "Virtual Three"}));
}

TEST_F(ManagerVirtualScannerTest, AnUnreadableProfileIsNamedInTheLogAndGivesNoSource) {
  fEnv.AddProfile("c_garbled.profile", "product_name = Virtual Garbled\noops\n");
  fEnv.AddProfile("d_bad.profile", "product_name = Virtual Bad\nresolution = fast\n");
  Start();
  EXPECT_EQ(ListSources(fApp), (std::vector<std::string>{"Virtual One", "Virtual Two"}));
  const std::vector<std::string> log = fEnv.ManagerLogLines();
  for (const char* expected : {"korvel_virtual: c_garbled.profile:2: expected key = value",
                               "korvel_virtual: d_bad.profile:2: resolution: "}) {
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
      // Only the start is compared, so the wording after "resolution: " can change without
      // breaking the test, while file, line and key are fixed.
      return line.starts_with(expected);
    })) << expected;
  }
  TW_IDENTITY source = NamedSource("Virtual Garbled");
  // Its product_name line was readable, yet the source cannot be opened by that name either: one
  // bad line discards the whole profile.
  EXPECT_EQ(Identity(fApp, MSG_OPENDS, source), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(fApp), TWCC_NODS);
}

TEST_F(ManagerVirtualScannerTest, OpenCompletesTheRecordFromTheProfile) {
  Start();
  TW_IDENTITY source = NamedSource("Virtual One");
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, source), TWRC_SUCCESS);
  EXPECT_NE(IdOf(source), 0u);
  // These values stand only in a_first.profile, so they show that opening filled the record from
  // the profile of the source asked for.
  EXPECT_STREQ(source.Manufacturer, "Korvel Labs");
  EXPECT_STREQ(source.ProductFamily, "Bench Scanners");
  EXPECT_STREQ(source.Version.Info, "3.4 beta");
  EXPECT_EQ(source.Version.MajorNum, 3);
  EXPECT_EQ(source.Version.MinorNum, 4);
  EXPECT_EQ(Identity(fApp, MSG_CLOSEDS, source), TWRC_SUCCESS);
}

TEST_F(ManagerVirtualScannerTest, RequestsReachTheDeviceThatWasOpened) {
  Start();
  // The second source is opened because its profile sets preferred_buffer to 32768 and that of
  // Virtual One does not, so the answer tells which device received the request.
  TW_IDENTITY source = NamedSource("Virtual Two");
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, source), TWRC_SUCCESS);
  TW_SETUPMEMXFER setup{};
  ASSERT_EQ(Call(fApp, &source, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
  EXPECT_EQ(TW_UINT32{setup.Preferred}, 32768u);
  EXPECT_EQ(Identity(fApp, MSG_CLOSEDS, source), TWRC_SUCCESS);
  EXPECT_EQ(CloseManager(fApp), TWRC_SUCCESS);
}

TEST_F(ManagerVirtualScannerTest, ADeviceThatFailsToOpenIsNotOpen) {
  fEnv.AddProfile("d_broken.profile", "product_name = Virtual Broken\nfail_open = true\n");
  Start();
  TW_IDENTITY source = NamedSource("Virtual Broken");
  EXPECT_EQ(Identity(fApp, MSG_OPENDS, source), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(fApp), TWCC_CHECKDEVICEONLINE);
  // The manager refuses to close while a source is open, so this success shows that the failed
  // open left no source behind.
  EXPECT_EQ(CloseManager(fApp), TWRC_SUCCESS);
}

TEST_F(ManagerVirtualScannerTest, ExceptionThrownByTheDevicePassesThroughTheManager) {
  fEnv.AddProfile("e_faulty.profile",
                  "product_name = Virtual Faulty\n"
                  "throw_on = DAT_SETUPMEMXFER\n"
                  "throw_message = feeder on fire\n");
  Start();
  TW_IDENTITY source = NamedSource("Virtual Faulty");
  // Opening works, because the profile makes the device throw only on DAT_SETUPMEMXFER.
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, source), TWRC_SUCCESS);
  TW_SETUPMEMXFER setup{};
  std::string message;
  try {
    Call(fApp, &source, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup);
  } catch (const std::exception& error) {
    // If nothing is thrown the message stays empty, and the comparison below fails instead of the
    // test passing unnoticed.
    message = error.what();
  }
  EXPECT_EQ(message, "feeder on fire");
  // The manager's own bookkeeping is intact.
  EXPECT_EQ(Identity(fApp, MSG_CLOSEDS, source), TWRC_SUCCESS);
  EXPECT_EQ(CloseManager(fApp), TWRC_SUCCESS);
}

}  // namespace
}  // namespace korvel::test
