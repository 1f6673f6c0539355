// Source listing, the default source, opening and closing, and the failure
// record, through the built manager with a test source library.
#include "twain/source_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_support.h"
#include "twain/connection.h"
#include "twain/twain_params.h"
#include "twain_test_environment.h"

namespace korvel::test {
namespace {

// The tests select by index in the order that the listing test checks: 0 is "A Flatbed", 1 is "A
// Feeder" and 2 is "A Refuses".
class SourceOpsTest : public ::testing::Test {
 protected:
  SourceOpsTest() { env.AddSourceLibrary(TEST_SOURCE_A); }
  // Each step tests nState anew, because the step before may have lowered it. This undoes a test
  // that stopped at any state, and frees the params only when grec no longer needs them.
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
    // Both pointers refer to the fixture's params, so errors recorded through grec can be read
    // there, and params must outlive the record.
    grec.TWParams = &params;
    grec.PTwainShared = &params.TwainShared;
    ASSERT_TRUE(KVTW_LoadSourceManager(grec));
    ASSERT_TRUE(KVTW_OpenSourceManager(grec, nullptr));
    trace.Restart();
  }

  SettingsRestorer settings;
  TwainTestEnvironment env;
  TKVTwainParams params{nullptr};
  TraceCapture trace;
  TGrec grec;
};

// A source that refuses to be opened is still listed, since listing goes by name alone.
TEST_F(SourceOpsTest, ListingKeepsOnlyNamedSourcesInTheManagersOrder) {
  TKVSourceList list;
  ASSERT_TRUE(KVTW_GetSourceList(list, &params.TwainShared, nullptr));
  std::vector<std::string> names;
  for (const auto& record : list) names.push_back(korvel::twain_names::ProductName(*record));
  EXPECT_EQ(names, (std::vector<std::string>{"A Flatbed", "A Feeder", "A Refuses"}));
}

TEST_F(SourceOpsTest, DefaultSourceNameIsOneOfTheListedSources) {
  std::string name = "stale";
  KVTW_GetDefaultSourceName(&params.TwainShared, nullptr, name);
  // Tests for a beginning: rfind from position 0 can match only at the start. Any of the three
  // sources may be the default here.
  EXPECT_EQ(name.rfind("A ", 0), 0u) << name;
}

TEST_F(SourceOpsTest, OpensTheSelectedSourceByNameAndClosesIt) {
  // Index 1 is "A Feeder", the name expected in both trace entries.
  params.SetSelectedSource(1);
  OpenManager();
  ASSERT_TRUE(KVTW_OpenSource(grec));
  EXPECT_EQ(grec.nState, 4);
  EXPECT_TRUE(trace.Has("KVTW_OpenSource : Opening \"A Feeder\""));
  EXPECT_TRUE(
      trace.Has("KVTW_OpenSource : Success opening name:\"A Feeder\" ver:\"test source "
                "1.2\" twain:2.5"))
      << testing::PrintToString(trace.Entries());
  EXPECT_EQ(grec.nErrDetail, ED_NONE);

  // Opening needs state 3 and the source is at 4. The refusal does not close it, so
  // KVTW_CloseSource still has work to do.
  EXPECT_FALSE(KVTW_OpenSource(grec)) << "only at state 3";
  EXPECT_TRUE(trace.Has("KVTW_OpenSource : Already loaded"));
  EXPECT_TRUE(KVTW_CloseSource(grec));
  EXPECT_EQ(grec.nState, 3);
  EXPECT_TRUE(grec.breakModalLoop);
}

// Only three sources are listed, so index 10 names none of them, and the manager's default is
// opened instead of failing.
TEST_F(SourceOpsTest, SelectionPastTheListOpensTheDefaultSource) {
  params.SetSelectedSource(10);
  OpenManager();
  EXPECT_TRUE(KVTW_OpenSource(grec));
  EXPECT_TRUE(trace.Has("KVTW_OpenSource : Opening default source"));
  EXPECT_EQ(korvel::twain_names::ProductName(grec.SourceId).rfind("A ", 0), 0u);
}

// Opening index 2 fails in the manager's own call, hence ED_DSM_FAILURE, and the state stays at 3.
// That first record then stands until it is cleared.
TEST_F(SourceOpsTest, RefusedOpeningKeepsTheFirstFailureOnly) {
  params.SetSelectedSource(2);
  OpenManager();
  EXPECT_FALSE(KVTW_OpenSource(grec));
  EXPECT_EQ(grec.nState, 3);
  EXPECT_TRUE(trace.Has("KVTW_OpenSource : FAILED!"));
  EXPECT_EQ(grec.nErrDetail, ED_DSM_FAILURE);
  EXPECT_EQ(grec.nErrRC, twain::TWRC_FAILURE);
  const uint16_t firstCC = grec.nErrCC;
  EXPECT_EQ(params.LastError, twain::TWRC_FAILURE);

  // Set to another code so that a second write to the record would be noticed.
  grec.rc = twain::TWRC_CANCEL;
  KVTW_SetErrorDetail(grec, ED_DS_FAILURE);
  EXPECT_EQ(grec.nErrDetail, ED_DSM_FAILURE);
  EXPECT_EQ(grec.nErrRC, twain::TWRC_FAILURE);
  EXPECT_EQ(grec.nErrCC, firstCC);

  KVTW_ClearErrorDetail(grec);
  // This detail stands for a wrong state and not for a failed call, so it carries no return or
  // condition code, whatever rc still holds.
  KVTW_SetErrorDetail(grec, ED_NOT_STATE_4);
  EXPECT_EQ(grec.nErrDetail, ED_NOT_STATE_4);
  EXPECT_EQ(grec.nErrRC, 0);
  EXPECT_EQ(grec.nErrCC, 0);
}

// Loading alone brings the record to state 2, one short of an open manager.
TEST_F(SourceOpsTest, ConditionCodeBelowState3IsSequenceError) {
  KVTW_InitGrec(grec);
  grec.PTwainShared = &params.TwainShared;
  ASSERT_TRUE(KVTW_LoadSourceManager(grec));
  EXPECT_EQ(KVTW_GetConditionCode(grec), twain::TWCC_SEQERROR);
}

// Events are passed on all the time while a source is open, so their result must not cover an
// earlier error. Here the call returns false and both marker values remain.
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

// With the source open but not enabled there is nothing to disable. The result is still true, the
// state stays at 4, and breakModalLoop is set.
TEST_F(SourceOpsTest, DisablingOutsideState5OnlyEndsTheLoop) {
  OpenManager();
  ASSERT_TRUE(KVTW_OpenSource(grec));
  EXPECT_TRUE(KVTW_DisableSource(grec));
  EXPECT_EQ(grec.nState, 4);
  EXPECT_TRUE(grec.breakModalLoop);
}

}  // namespace
}  // namespace korvel::test
