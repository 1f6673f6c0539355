// Source listing, the default source, the manager's selection, opening and
// closing with the source's own settings, and the failure record, through the
// built manager and the virtual scanner.
#include "twain/source_list/source_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_support.h"
#include "scanner_fixture.h"
#include "twain/capabilities/capability_primitives.h"
#include "twain/connection/connection.h"
#include "twain/parameters/twain_params.h"

namespace korvel::test {
namespace {

// The scanner without a name is left out of the list, so the selection indexes are 0 for "A
// Flatbed", 1 for "A Feeder" and 2 for "A Refuses".
class SourceOpsTest : public ScannerTest {
 protected:
  SourceOpsTest() {
    const std::string version = "version_info = test source 1.2\n";
    AddScanner("A Flatbed", version + "custom_data = yes\n");
    AddScanner("A Feeder", version + "flatbed = no\nfeeder = yes\n");
    AddScanner("");
    AddScanner("A Refuses", "fail_open = yes\n");
  }
  // Steps down one state at a time and reads nState again before each step, so it works from
  // whatever state a test ended in. The params go last because grec points to them.
  void TearDown() override {
    if (grec.nState >= 3) KVTW_CloseSource(grec);
    if (grec.nState == 3) KVTW_CloseSourceManager(grec, nullptr);
    if (grec.nState == 2) KVTW_UnloadSourceManager(grec, false);
    params.FreeResources();
  }

  // A record with the manager open, for the source selected in params.
  void OpenManager() {
    params.FillSourceList();
    KVTW_InitGrec(grec);
    grec.TWParams = &params;
    grec.PTwainShared = &params.TwainShared;
    ASSERT_TRUE(KVTW_LoadSourceManager(grec));
    ASSERT_TRUE(KVTW_OpenSourceManager(grec, nullptr));
    // Restarted once the manager is open, so that the entries a test looks for come from its own
    // calls.
    trace.Restart();
  }

  // Members are destroyed in reverse order: grec goes before the params it points to, and the
  // settings are restored last.
  SettingsRestorer settings;
  TKVTwainParams params{nullptr};
  TraceCapture trace;
  TGrec grec;
};

// "A Refuses" is listed although it cannot be opened; only a missing name keeps a source out.
TEST_F(SourceOpsTest, ListingKeepsOnlyNamedSourcesInTheManagersOrder) {
  TKVSourceList list;
  ASSERT_TRUE(KVTW_GetSourceList(list, &params.TwainShared, nullptr));
  std::vector<std::string> names;
  for (const auto& record : list) names.push_back(korvel::twain_names::ProductName(*record));
  EXPECT_EQ(names, (std::vector<std::string>{"A Flatbed", "A Feeder", "A Refuses"}));
}

// The old content of the string is replaced. A choice made in the manager becomes its default, so
// the second query gives "A Feeder".
TEST_F(SourceOpsTest, DefaultSourceNameIsTheManagersFirstUntilAChoiceIsMade) {
  std::string name = "stale";
  KVTW_GetDefaultSourceName(&params.TwainShared, nullptr, name);
  EXPECT_EQ(name, "A Flatbed");
  env.SetUserSelect("A Feeder");
  ASSERT_TRUE(KVTW_SelectSource(name, &params.TwainShared, nullptr, true));
  KVTW_GetDefaultSourceName(&params.TwainShared, nullptr, name);
  EXPECT_EQ(name, "A Feeder");
}

// What the user does in the selection dialog, the result expected from KVTW_SelectSource, and the
// name it leaves in the string.
struct UserSelectCase {
  const char* choice;
  bool chosen;
  const char* name;
};

// The name is written even when nothing was chosen, so callers must go by the result. The row with
// a new choice comes last: a choice becomes the manager's default, and the rows before it still
// expect "A Flatbed".
TEST_F(SourceOpsTest, ManagersSelectionGivesTheChosenName) {
  const UserSelectCase cases[] = {
      {"default", true, "A Flatbed"},
      {"cancel", false, "A Flatbed"},  // what the record holds: the preset default
      {"No Such Scanner", false, "A Flatbed"},
      {"A Refuses", true, "A Refuses"},  // chosen, not opened
  };
  for (const UserSelectCase& c : cases) {
    env.SetUserSelect(c.choice);
    std::string name = "unchanged";
    EXPECT_EQ(KVTW_SelectSource(name, &params.TwainShared, nullptr, true), c.chosen) << c.choice;
    EXPECT_EQ(name, c.name) << c.choice;
    EXPECT_EQ(Opened(), 0) << "selecting opens no source";
  }
}

TEST_F(SourceOpsTest, OpensTheSelectedSourceByNameAndClosesIt) {
  params.SetSelectedSource(1);
  OpenManager();
  ASSERT_TRUE(KVTW_OpenSource(grec));
  EXPECT_EQ(grec.nState, 4);
  EXPECT_TRUE(trace.Has("KVTW_OpenSource : Opening \"A Feeder\""));
  // The version text is the version_info given in the fixture's constructor; the protocol numbers
  // come from the TWAIN header's constants.
  EXPECT_TRUE(trace.Has(
      "KVTW_OpenSource : Success opening name:\"A Feeder\" ver:\"test source "
      "1.2\" twain:" +
      std::to_string(twain::TWON_PROTOCOLMAJOR) + "." + std::to_string(twain::TWON_PROTOCOLMINOR)))
      << testing::PrintToString(trace.Entries());
  EXPECT_EQ(grec.nErrDetail, ED_NONE);

  // The source is already at state 4. The refused second call leaves it open, so the close below
  // still takes it back to state 3.
  EXPECT_FALSE(KVTW_OpenSource(grec)) << "only at state 3";
  EXPECT_TRUE(trace.Has("KVTW_OpenSource : Already loaded"));
  EXPECT_TRUE(KVTW_CloseSource(grec));
  EXPECT_EQ(grec.nState, 3);
  EXPECT_TRUE(grec.breakModalLoop);
}

// Index 10 is beyond the three listed sources. It is not an error: the manager's default is
// opened, and its name can be read from SourceId afterwards.
TEST_F(SourceOpsTest, SelectionPastTheListOpensTheDefaultSource) {
  params.SetSelectedSource(10);
  OpenManager();
  EXPECT_TRUE(KVTW_OpenSource(grec));
  EXPECT_TRUE(trace.Has("KVTW_OpenSource : Opening default source"));
  EXPECT_EQ(korvel::twain_names::ProductName(grec.SourceId), "A Flatbed");
}

// No selection is made, so index 0 is opened, the one scanner set up with custom_data. Its
// settings travel as a block: read from the open source, kept in params over the close, and sent
// back by the next opening.
TEST_F(SourceOpsTest, SourceSettingsComeBackIntoTheNextSession) {
  OpenManager();
  ASSERT_TRUE(KVTW_OpenSource(grec));
  EXPECT_TRUE(Requests("DAT_CUSTOMDSDATA", "MSG_SET").empty()) << "nothing kept yet";
  // The resolution must be changed before the settings are read, or the kept block would not
  // contain the 300.
  ASSERT_TRUE(SetOneDoubleAsFIX32Capability(grec, twain::ICAP_XRESOLUTION, 300));
  KVTW_GetCustomDSData(grec);
  const size_t size = params.SourceSettings().Size();
  ASSERT_GT(size, 0u);
  ASSERT_TRUE(KVTW_CloseSource(grec));

  // Cleared so that only the requests of the second opening are counted.
  ClearJournal();
  ASSERT_TRUE(KVTW_OpenSource(grec));
  const std::vector<VscanRequest> restored = Requests("DAT_CUSTOMDSDATA", "MSG_SET");
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0].Field("length"), std::to_string(size));
  EXPECT_EQ(restored[0].rc, "TWRC_SUCCESS");
  TKVDoubleList resolution;
  ASSERT_TRUE(GetFix32asDouble(grec, twain::ICAP_XRESOLUTION, resolution));
  // The resolution is not set again after reopening, so the 300 comes from the restored block.
  EXPECT_EQ(resolution.CurrentValue(), 300);
}

// The failure record holds the first failure until it is cleared, so a later error cannot hide the
// cause.
TEST_F(SourceOpsTest, RefusedOpeningKeepsTheFirstFailureOnly) {
  params.SetSelectedSource(2);
  OpenManager();
  EXPECT_FALSE(KVTW_OpenSource(grec));
  EXPECT_EQ(grec.nState, 3);
  EXPECT_TRUE(trace.Has("KVTW_OpenSource : FAILED!"));
  EXPECT_EQ(grec.nErrDetail, ED_DSM_FAILURE);
  EXPECT_EQ(grec.nErrRC, twain::TWRC_FAILURE);
  // Saved for the comparison below, since the test does not depend on which code the source gives.
  const uint16_t firstCC = grec.nErrCC;
  EXPECT_EQ(params.LastError, twain::TWRC_FAILURE);

  // A different return code, so that an overwritten record would show TWRC_CANCEL in place of
  // TWRC_FAILURE.
  grec.rc = twain::TWRC_CANCEL;
  KVTW_SetErrorDetail(grec, ED_DS_FAILURE);
  EXPECT_EQ(grec.nErrDetail, ED_DSM_FAILURE);
  EXPECT_EQ(grec.nErrRC, twain::TWRC_FAILURE);
  EXPECT_EQ(grec.nErrCC, firstCC);

  // After clearing, a new detail is accepted. ED_NOT_STATE_4 comes from no TWAIN call, so both
  // codes are 0 although rc was last set to TWRC_CANCEL.
  KVTW_ClearErrorDetail(grec);
  KVTW_SetErrorDetail(grec, ED_NOT_STATE_4);
  EXPECT_EQ(grec.nErrDetail, ED_NOT_STATE_4);
  EXPECT_EQ(grec.nErrRC, 0);
  EXPECT_EQ(grec.nErrCC, 0);
}

// The manager is loaded but not opened, which leaves the record at state 2.
TEST_F(SourceOpsTest, ConditionCodeBelowState3IsSequenceError) {
  KVTW_InitGrec(grec);
  grec.PTwainShared = &params.TwainShared;
  ASSERT_TRUE(KVTW_LoadSourceManager(grec));
  EXPECT_EQ(KVTW_GetConditionCode(grec), twain::TWCC_SEQERROR);
}

// The request returns false here, yet it must not replace an error kept from an earlier call. The
// two marker values would show any write.
TEST_F(SourceOpsTest, EventRequestsLeaveLastErrorUntouched) {
  OpenManager();
  ASSERT_TRUE(KVTW_OpenSource(grec));
  params.LastError = 99;
  params.LastErrorStr = "untouched";
  twain::TW_EVENT event{};
  EXPECT_FALSE(KVTW_DS(grec, twain::DG_CONTROL, twain::DAT_EVENT, twain::MSG_PROCESSEVENT, &event));
  EXPECT_EQ(params.LastError, 99);
  EXPECT_EQ(params.LastErrorStr, "untouched");
}

// The source is open but was not enabled, so it stays at state 4. The call still succeeds and sets
// breakModalLoop, which lets a waiting loop end.
TEST_F(SourceOpsTest, DisablingOutsideState5OnlyEndsTheLoop) {
  OpenManager();
  ASSERT_TRUE(KVTW_OpenSource(grec));
  EXPECT_TRUE(KVTW_DisableSource(grec));
  EXPECT_EQ(grec.nState, 4);
  EXPECT_TRUE(grec.breakModalLoop);
}

}  // namespace
}  // namespace korvel::test
