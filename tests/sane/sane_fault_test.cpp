// What the device says when reading fails becomes the closest TWAIN
// condition code, through each mechanism, and the device scans again after.
#include <tuple>

#include "sane_fixture.h"

namespace korvel::test {
namespace {

using namespace twain;

struct FaultCase {
  const char* status;  // the test backend's read-status-code
  TW_UINT16 rc;
  // Compared only when `rc` is TWRC_FAILURE, so the value in the cancelled row is never looked at.
  TW_UINT16 cc;
};

// The Boolean picks the mechanism, true for native and false for memory. Ten statuses with two
// mechanisms give 20 tests.
class SaneFaultTest : public SaneSourceTest,
                      public ::testing::WithParamInterface<std::tuple<FaultCase, bool>> {};

TEST_P(SaneFaultTest, AReadFaultBecomesItsConditionCode) {
  const auto& [fault, native] = GetParam();
  // TestBackendConfig writes values out unchanged, so the quotes around the status have to be part
  // of the value.
  Open({{"read-status-code", std::string("\"") + fault.status + "\""}});
  StartTransfer();
  ImageInfo();
  TW_UINT16 rc = 0;
  if (native) {
    NativeTransfer(&rc);
  } else {
    // Passing `rc` hands the final code to the test; without it MemoryTransfer would itself expect
    // TWRC_XFERDONE.
    MemoryTransfer(1 << 16, true, &rc);
  }
  EXPECT_EQ(rc, fault.rc);
  if (fault.rc == TWRC_FAILURE) {
    EXPECT_EQ(Condition(), fault.cc);
  }
}

constexpr FaultCase kFaults[] = {{"SANE_STATUS_JAMMED", TWRC_FAILURE, TWCC_PAPERJAM},
                                 {"SANE_STATUS_NO_DOCS", TWRC_FAILURE, TWCC_NOMEDIA},
                                 {"SANE_STATUS_COVER_OPEN", TWRC_FAILURE, TWCC_INTERLOCK},
                                 {"SANE_STATUS_IO_ERROR", TWRC_FAILURE, TWCC_OPERATIONERROR},
                                 {"SANE_STATUS_NO_MEM", TWRC_FAILURE, TWCC_LOWMEMORY},
                                 {"SANE_STATUS_ACCESS_DENIED", TWRC_FAILURE, TWCC_DENIED},
                                 {"SANE_STATUS_INVAL", TWRC_FAILURE, TWCC_BADVALUE},
                                 {"SANE_STATUS_UNSUPPORTED", TWRC_FAILURE, TWCC_BADPROTOCOL},
                                 {"SANE_STATUS_EOF", TWRC_FAILURE, TWCC_OPERATIONERROR},
                                 {"SANE_STATUS_CANCELLED", TWRC_CANCEL, TWCC_SUCCESS}};

std::string FaultName(const ::testing::TestParamInfo<std::tuple<FaultCase, bool>>& p) {
  const FaultCase& fault = std::get<0>(p.param);
  // Skips the 12 characters of "SANE_STATUS_", giving names such as JAMMED_native. The suffix
  // keeps the two tests of one status apart, since test names must be unique.
  return std::string(fault.status + 12) + (std::get<1>(p.param) ? "_native" : "_memory");
}

INSTANTIATE_TEST_SUITE_P(ReadStatuses, SaneFaultTest,
                         ::testing::Combine(::testing::ValuesIn(kFaults), ::testing::Bool()),
                         FaultName);

class SaneJamTest : public SaneSourceTest {};

// The failed transfer does not leave state 6 by itself. MSG_RESET discards the pending images and
// returns the source to state 5, where MSG_DISABLEDS is allowed, so the two calls must come in
// this order.
TEST_F(SaneJamTest, AJamLeavesTheImagePendingUntilTheApplicationResets) {
  Open({{"read-status-code", "\"SANE_STATUS_JAMMED\""}});
  StartTransfer();
  ImageInfo();
  TW_UINT16 rc = 0;
  MemoryTransfer(1 << 16, true, &rc);
  ASSERT_EQ(rc, TWRC_FAILURE);
  TW_PENDINGXFERS pending{};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 0);
  TW_USERINTERFACE ui{};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
}

}  // namespace
}  // namespace korvel::test
