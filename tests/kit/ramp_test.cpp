// The kit's own driver passes the table of tests every source library of
// ours passes under the manager that behaves as the standard Linux one, and
// delivers its ramp through the kit's transfers.
#include <string>
#include <vector>

#include "standard_library_tests.h"

namespace korvel::test {
namespace {

using namespace twain;

void AddRamp(TwainTestEnvironment& env) { env.AddSourceLibrary(KORVEL_RAMP_LIBRARY); }

class RampTest : public StandardApplicationTest {
 protected:
  void SetUp() override {
    StandardApplicationTest::SetUp();
    AddRamp(fEnv);
    OpenSource("korvel_kit_ramp.ds");
  }
};

// Both pages of the feeder in strips of three rows: the ramp under the
// frame (columns 16 to 47 of the 16-dpi glass, rows 0 to 7), then the end.
TEST_F(RampTest, TheFeedersTwoPagesHoldTheRampUnderTheFrame) {
  TW_IMAGELAYOUT layout{};
  layout.Frame = TW_FRAME{{1, 0}, {0, 0}, {3, 0}, {0, 0x8000}};
  ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_SUCCESS);
  TW_USERINTERFACE ui{0, 0, nullptr};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
  ASSERT_EQ(Notices(), std::vector<TW_UINT16>{MSG_XFERREADY});
  for (const TW_UINT16 left : {1, 0}) {
    TW_IMAGEINFO info{};
    ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    EXPECT_EQ(info.ImageWidth, 32);
    EXPECT_EQ(info.ImageLength, 8);
    EXPECT_EQ(info.BitsPerPixel, 8);
    uint32_t rows = 0;
    const auto strip = [&](const TW_IMAGEMEMXFER& xfer, const uint8_t* at) {
      EXPECT_EQ(TW_UINT32{xfer.YOffset}, rows);
      EXPECT_LE(TW_UINT32{xfer.Rows}, 3u);
      for (uint32_t r = 0; r < xfer.Rows; ++r) {
        for (uint32_t x = 0; x < 32; ++x) ASSERT_EQ(at[r * xfer.BytesPerRow + x], 4 * (16 + x));
      }
      rows += xfer.Rows;
    };
    EXPECT_EQ(MemoryTransfer(3 * 32 + 7, strip), TWRC_XFERDONE);
    EXPECT_EQ(rows, 8u);
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, left);
  }
  EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_SUCCESS);
}

constexpr OurLibrary kRamp{"Ramp", "korvel_kit_ramp.ds", "Kit Ramp", &AddRamp};

INSTANTIATE_TEST_SUITE_P(Ramp, StandardLibraryTest, ::testing::Values(kRamp),
                         [](const auto& param) { return std::string(param.param.name); });
INSTANTIATE_TEST_SUITE_P(Ramp, StandardEntryPointTest,
                         ::testing::Combine(::testing::Values(kRamp),
                                            ::testing::ValuesIn(kEntryPointRefusals)),
                         EntryPointCaseName);

}  // namespace
}  // namespace korvel::test
