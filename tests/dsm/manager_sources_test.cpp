// Opening and closing sources, identities, routing and condition codes per connection.
#include <stdexcept>

#include "manager_fixture.h"

namespace korvel::test {
namespace {

using namespace twain;

// Follows connections between applications and sources through the manager: opening, closing,
// routing and the condition codes of both sides. SetUp installs two test libraries and opens the
// manager for fApp; the tests then open sources by name and address them by the record that
// MSG_OPENDS completed. AskImageInfo shows where a request arrived, because the test source
// reports the application's Id as image width and its device number as pixel type. Failures are
// read back through ManagerCondition or SourceCondition, depending on which side refused.
class ManagerSourcesTest : public ManagerTest {
 protected:
  void SetUp() override {
    fEnv.AddSourceLibrary(TEST_SOURCE_A);
    fEnv.AddSourceLibrary(TEST_SOURCE_B);
    LoadManager();
    ASSERT_EQ(OpenManager(fApp), TWRC_SUCCESS);
  }
  // Which application and device a routed request reached.
  TW_IMAGEINFO AskImageInfo(TW_IDENTITY& app, TW_IDENTITY& source) {
    TW_IMAGEINFO info{};
    EXPECT_EQ(Call(app, &source, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    return info;
  }
  TW_IDENTITY fApp = ApplicationIdentity("Sources Test");
};

TEST_F(ManagerSourcesTest, OpenCompletesTheRecordAndAssignsAnId) {
  // Only the name is filled in; the rest of the identity checked below has to come from the
  // library.
  TW_IDENTITY source = NamedSource("B Feeder");
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, source), TWRC_SUCCESS);
  EXPECT_NE(IdOf(source), 0u);
  EXPECT_NE(IdOf(source), IdOf(fApp));
  EXPECT_STREQ(source.ProductName, "B Feeder");
  EXPECT_STREQ(source.Manufacturer, "Korvel Tests");
  EXPECT_STREQ(source.ProductFamily, "Test Source B");
  EXPECT_STREQ(source.Version.Info, "test source 1.2");
  EXPECT_EQ(source.Version.MinorNum, 2);
  EXPECT_EQ(source.ProtocolMinor, TWON_PROTOCOLMINOR);
  EXPECT_EQ(ManagerCondition(fApp), TWCC_SUCCESS);
}

TEST_F(ManagerSourcesTest, EachOpeningGetsItsOwnId) {
  TW_IDENTITY first = NamedSource("A Flatbed");
  TW_IDENTITY second = NamedSource("B Flatbed");
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, first), TWRC_SUCCESS);
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, second), TWRC_SUCCESS);
  // Taken before the close, so the comparison does not depend on what closing does to the record.
  const TW_UINT32 firstId = first.Id;
  ASSERT_EQ(Identity(fApp, MSG_CLOSEDS, first), TWRC_SUCCESS);
  TW_IDENTITY again = NamedSource("A Flatbed");
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, again), TWRC_SUCCESS);
  EXPECT_NE(firstId, IdOf(second));
  // The same source opened again must not get its old Id back, or a stale record would reach the
  // new connection.
  EXPECT_NE(IdOf(again), firstId);
  EXPECT_NE(IdOf(again), IdOf(second));
}

TEST_F(ManagerSourcesTest, EmptyRecordOpensTheDefaultSource) {
  // Neither name nor Id is given, and nothing is remembered, so the default is the first source.
  TW_IDENTITY source{};
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, source), TWRC_SUCCESS);
  EXPECT_STREQ(source.ProductName, "A Flatbed");
  EXPECT_NE(IdOf(source), 0u);
}

TEST_F(ManagerSourcesTest, RoutesRequestsToTheOpenSourceWithTheApplicationsIdentity) {
  // Two sources from different libraries are open at once, so a wrong route would show in the
  // answers.
  TW_IDENTITY flatbed = NamedSource("A Flatbed");
  TW_IDENTITY feeder = NamedSource("B Feeder");
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, flatbed), TWRC_SUCCESS);
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, feeder), TWRC_SUCCESS);

  const TW_IMAGEINFO fromFlatbed = AskImageInfo(fApp, flatbed);
  EXPECT_EQ(TW_INT32{fromFlatbed.ImageWidth}, static_cast<TW_INT32>(IdOf(fApp)));
  EXPECT_EQ(fromFlatbed.PixelType, 0);  // the library's first device
  // "B Feeder" is the second device of its library, hence 1.
  EXPECT_EQ(AskImageInfo(fApp, feeder).PixelType, 1);
}

TEST_F(ManagerSourcesTest, ConditionCodesStayWithTheirConnection) {
  TW_IDENTITY flatbed = NamedSource("A Flatbed");
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, flatbed), TWRC_SUCCESS);
  TW_CAPABILITY capability{};
  // The test source refuses what it does not know: its code, not the manager's.
  EXPECT_EQ(Call(fApp, &flatbed, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability), TWRC_FAILURE);
  // Checked first: a refusal by the source must not appear as the manager's own condition.
  EXPECT_EQ(ManagerCondition(fApp), TWCC_SUCCESS);
  EXPECT_EQ(SourceCondition(fApp, flatbed), TWCC_BADPROTOCOL);
  // The first reading cleared the code, so the second finds success.
  EXPECT_EQ(SourceCondition(fApp, flatbed), TWCC_SUCCESS);
}

TEST_F(ManagerSourcesTest, UnknownDestinationIsABadDestination) {
  TW_IDENTITY flatbed = NamedSource("A Flatbed");
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, flatbed), TWRC_SUCCESS);
  TW_IDENTITY stranger = flatbed;
  // Name and the other fields still match an open source; only the Id is wrong, so the destination
  // must be found by Id.
  stranger.Id += 1000;
  TW_IMAGEINFO info{};
  EXPECT_EQ(Call(fApp, &stranger, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(fApp), TWCC_BADDEST);
  EXPECT_EQ(Identity(fApp, MSG_CLOSEDS, stranger), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(fApp), TWCC_BADDEST);

  ASSERT_EQ(Identity(fApp, MSG_CLOSEDS, flatbed), TWRC_SUCCESS);
  // After closing, the record that worked before is as unknown as the stranger.
  EXPECT_EQ(Call(fApp, &flatbed, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(fApp), TWCC_BADDEST);
}

TEST_F(ManagerSourcesTest, ASourceOpenedByOneApplicationIsNoDestinationForAnother) {
  TW_IDENTITY other = ApplicationIdentity("Other Application");
  ASSERT_EQ(OpenManager(other), TWRC_SUCCESS);
  TW_IDENTITY mine = NamedSource("A Flatbed");
  // The same source as above: two applications may each have it open, with separate Ids.
  TW_IDENTITY theirs = NamedSource("A Flatbed");
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, mine), TWRC_SUCCESS);
  TW_IMAGEINFO info{};
  // The Id is valid, but it belongs to the other application's connection.
  EXPECT_EQ(Call(other, &mine, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(other), TWCC_BADDEST);

  ASSERT_EQ(Identity(other, MSG_OPENDS, theirs), TWRC_SUCCESS);
  EXPECT_NE(IdOf(theirs), IdOf(mine));
  // Both connections are asked after both are open, so each must still carry its own application's
  // identity.
  EXPECT_EQ(TW_INT32{AskImageInfo(other, theirs).ImageWidth}, static_cast<TW_INT32>(IdOf(other)));
  EXPECT_EQ(TW_INT32{AskImageInfo(fApp, mine).ImageWidth}, static_cast<TW_INT32>(IdOf(fApp)));
}

// One opening that must fail: the source asked for, whether "A Flatbed" is open beforehand, and
// the condition code expected from the manager.
struct RefusedOpenCase {
  const char* name;
  const char* productName;
  bool openFlatbedFirst;
  TW_UINT16 condition;
};

class ManagerRefusedOpenTest : public ManagerSourcesTest,
                               public ::testing::WithParamInterface<RefusedOpenCase> {};

TEST_P(ManagerRefusedOpenTest, FailsWithTheConditionCode) {
  const RefusedOpenCase& c = GetParam();
  // Two of the cases fail only because this source is already open: the same source again, and
  // another device of the same library.
  if (c.openFlatbedFirst) {
    TW_IDENTITY flatbed = NamedSource("A Flatbed");
    ASSERT_EQ(Identity(fApp, MSG_OPENDS, flatbed), TWRC_SUCCESS);
  }
  TW_IDENTITY source = NamedSource(c.productName);
  EXPECT_EQ(Identity(fApp, MSG_OPENDS, source), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(fApp), c.condition);
  // A refused opening must not leave an Id in the record that looks like a connection.
  EXPECT_EQ(IdOf(source), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ManagerRefusedOpenTest,
    ::testing::Values(RefusedOpenCase{"UnknownName", "No Such Scanner", false, TWCC_NODS},
                      // The library's own reason reaches the application through the manager.
                      RefusedOpenCase{"LibraryRefuses", "A Refuses", false, TWCC_CHECKDEVICEONLINE},
                      RefusedOpenCase{"AlreadyOpen", "A Flatbed", true, TWCC_SEQERROR},
                      // Requests to a library carry no destination: one device per application.
                      RefusedOpenCase{"SecondDeviceOfALibrary", "A Feeder", true,
                                      TWCC_MAXCONNECTIONS}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ManagerSourcesTest, NamelessRecordWithAnIdNoSourceWasListedWithOpensNothing) {
  TW_IDENTITY source{};
  // An Id other than 0 asks for a listed source, so it must not fall back to the default as the
  // all-zero record does.
  source.Id = 0x7FFF0000;
  EXPECT_EQ(Identity(fApp, MSG_OPENDS, source), TWRC_FAILURE);
  EXPECT_EQ(ManagerCondition(fApp), TWCC_NODS);
}

TEST_F(ManagerSourcesTest, ExceptionFromASourcePassesThroughAndTheConnectionStays) {
  TW_IDENTITY flatbed = NamedSource("A Flatbed");
  ASSERT_EQ(Identity(fApp, MSG_OPENDS, flatbed), TWRC_SUCCESS);
  TW_IMAGELAYOUT layout{};
  // The inner catch checks the message and throws on, because EXPECT_THROW itself sees only the
  // type.
  EXPECT_THROW(
      {
        try {
          Call(fApp, &flatbed, DG_IMAGE, DAT_IMAGELAYOUT, MSG_RESET, &layout);
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "test source fault");
          throw;
        }
      },
      std::runtime_error);

  // The connection must still route requests and close normally after the exception has passed
  // through the manager.
  EXPECT_EQ(AskImageInfo(fApp, flatbed).PixelType, 0);
  EXPECT_EQ(Identity(fApp, MSG_CLOSEDS, flatbed), TWRC_SUCCESS);
  EXPECT_EQ(CloseManager(fApp), TWRC_SUCCESS);
}

}  // namespace
}  // namespace korvel::test
