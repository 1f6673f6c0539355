// Opening and closing the manager, and triplets sent in the wrong state.
#include "manager_fixture.h"

namespace korvel::test {
namespace {

using namespace twain;

// Sends the manager triplets in and out of order and checks the return code first and the
// condition code after it. SetUp loads the manager with one test library but leaves it unopened,
// because several tests need that state, so a test that wants a connection opens it itself. The
// condition has to be read straight after the failure it explains, since reading it clears it.
class ManagerStateTest : public ManagerTest {
 protected:
  void SetUp() override {
    fEnv.AddSourceLibrary(TEST_SOURCE_A);
    LoadManager();
  }
  TW_IDENTITY fApp = ApplicationIdentity("State Test");
};

TEST_F(ManagerStateTest, OpenAssignsDistinctIdsAndCloseReturnsToStateTwo) {
  TW_IDENTITY other = ApplicationIdentity("Other Application");
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  ASSERT_EQ(OpenManager(other), TWRC_SUCCESS);
  EXPECT_NE(IdOf(fApp), 0u);
  EXPECT_NE(IdOf(other), 0u);
  EXPECT_NE(IdOf(fApp), IdOf(other));

  EXPECT_EQ(CloseManager(fApp), TWRC_SUCCESS);
  TW_IDENTITY record{};
  EXPECT_EQ(Identity(fApp, MSG_GETFIRST, record), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(fApp), TWCC_SEQERROR);
  // The other application's connection is untouched.
  EXPECT_EQ(Identity(other, MSG_GETFIRST, record), TWRC_SUCCESS);
  EXPECT_EQ(CloseManager(other), TWRC_SUCCESS);
}

TEST_F(ManagerStateTest, ReopenedApplicationGetsAWorkingConnection) {
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  ASSERT_EQ(CloseManager(fApp), TWRC_SUCCESS);
  // Drops the Id that the first connection left in the record, so the second open starts from an
  // identity like that of a new application.
  fApp.Id = 0;
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  // The test library announces four devices, but the one with an empty name is left out of the
  // listing, so three remain.
  EXPECT_EQ(ListSources(fApp), (std::vector<std::string>{"A Flatbed", "A Feeder", "A Refuses"}));
}

// One triplet and the state it is sent in: with openManager false it goes to a manager not yet
// opened, with true to one already open.
struct WrongStateCase {
  const char* name;
  bool openManager;
  TW_UINT16 dat;
  TW_UINT16 msg;
};

class ManagerWrongStateTest : public ManagerStateTest,
                              public ::testing::WithParamInterface<WrongStateCase> {};

TEST_P(ManagerWrongStateTest, FailsWithSequenceError) {
  const WrongStateCase& c = GetParam();
  if (c.openManager) {
    ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  }
  TW_IDENTITY record = NamedSource("A Flatbed");
  HWND parent = nullptr;
  // DAT_PARENT takes a pointer to a window handle, DAT_IDENTITY a pointer to an identity record.
  // The data has to fit the triplet, so that the failure comes from the state alone.
  void* data = c.dat == DAT_PARENT ? static_cast<void*>(&parent) : static_cast<void*>(&record);
  EXPECT_EQ(Manager(fApp, c.dat, c.msg, data), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(fApp), TWCC_SEQERROR);
  // Reading the condition clears it.
  EXPECT_EQ(ManagerCondition(fApp), TWCC_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    Triplets, ManagerWrongStateTest,
    ::testing::Values(WrongStateCase{"GetFirstBeforeOpen", false, DAT_IDENTITY, MSG_GETFIRST},
                      WrongStateCase{"GetNextBeforeOpen", false, DAT_IDENTITY, MSG_GETNEXT},
                      WrongStateCase{"GetDefaultBeforeOpen", false, DAT_IDENTITY, MSG_GETDEFAULT},
                      WrongStateCase{"UserSelectBeforeOpen", false, DAT_IDENTITY, MSG_USERSELECT},
                      WrongStateCase{"OpenSourceBeforeOpen", false, DAT_IDENTITY, MSG_OPENDS},
                      WrongStateCase{"CloseBeforeOpen", false, DAT_PARENT, MSG_CLOSEDSM},
                      WrongStateCase{"OpenTwice", true, DAT_PARENT, MSG_OPENDSM}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ManagerStateTest, CloseWithASourceOpenFailsAndKeepsTheConnection) {
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  TW_IDENTITY source = NamedSource("A Flatbed");
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, source), TWRC_SUCCESS);

  EXPECT_EQ(CloseManager(fApp), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(fApp), TWCC_SEQERROR);

  TW_IMAGEINFO info{};
  // The test source answers this only while it has a device open for the asking application, so
  // success shows that the refused close left the device open too.
  EXPECT_EQ(Call(fApp, &source, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  EXPECT_EQ(Identity(fApp, MSG_CLOSEDS, source), TWRC_SUCCESS);
  EXPECT_EQ(CloseManager(fApp), TWRC_SUCCESS);
}

TEST_F(ManagerStateTest, RequestToASourceBeforeOpeningTheManagerIsASequenceError) {
  TW_IDENTITY source = NamedSource("A Flatbed");
  source.Id = 1;
  TW_IMAGEINFO info{};
  EXPECT_EQ(Call(fApp, &source, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(fApp), TWCC_SEQERROR);
}

TEST_F(ManagerStateTest, TripletTheManagerDoesNotKnowIsABadProtocol) {
  // Opened first, so that the two failures below cannot be sequence errors.
  ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  TW_IDENTITY record{};
  EXPECT_EQ(Identity(fApp, MSG_GET, record), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(fApp), TWCC_BADPROTOCOL);
  TW_CAPABILITY capability{};
  EXPECT_EQ(Manager(fApp, DAT_CAPABILITY, MSG_GET, &capability), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(fApp), TWCC_BADPROTOCOL);
}

}  // namespace
}  // namespace korvel::test
