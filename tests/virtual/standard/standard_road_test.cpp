// The virtual scanner under a manager that behaves as the standard Linux one:
// a no-UI scan announced through the application's callback with every
// block in that manager's memory and no window message at all, the dialog's
// answer through the callback as well, and what every library of ours does
// alike there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sources/virtual/device/expect.h"
#include "sources/virtual/device/profile.h"
#include "standard_app_fixture.h"
#include "standard_library_tests.h"

namespace korvel::test {
namespace {

using namespace twain;

// Runs the virtual scanner under a manager that reports through the application's callback, so
// notices are read from what the callback recorded and no message loop is needed. Profiles are
// written during set-up, before a test opens the source, and the scan test parses this same text
// again to compute the image it expects. A session then goes through enabling, the notice, any
// transfer, disabling and closing, in that order. At the end the source is described once more for
// the library and entry point suites shared with other libraries.
constexpr const char* kProfile =
    "product_name = Test Scanner\n"
    "pixel_types = gray, rgb\n"
    "frame = 0.5, 0.25, 2.5, 1.75\n"
    "resolutions = 75, 150\n"
    "resolution = 75\n";

// The first of two profiles answers before opening.
void PrepareProfiles(TwainTestEnvironment& env) {
  env.AddProfile("a.profile", kProfile);
  env.AddProfile("b.profile", "product_name = Very Last Scanner\n");
}

class StandardManagerRoadTest : public StandardApplicationTest {
 protected:
  // The base set-up runs first, and the profiles must be in place before a test opens the source.
  void SetUp() override {
    StandardApplicationTest::SetUp();
    PrepareProfiles(fEnv);
  }
  // Hides the base version that takes a file name, so that the tests here open this library
  // without naming it.
  void OpenSource() { StandardApplicationTest::OpenSource("korvel_virtual.ds"); }
};

TEST_F(StandardManagerRoadTest, ScansANoUiImageAnnouncedThroughTheCallback) {
  OpenSource();
  ASSERT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY), TWRC_SUCCESS);
  EXPECT_EQ(SetOne(ICAP_XRESOLUTION, TWTY_FIX32, 150), TWRC_SUCCESS);
  EXPECT_EQ(SetOne(ICAP_YRESOLUTION, TWTY_FIX32, 150), TWRC_SUCCESS);
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_GRAY);
  EXPECT_EQ(Current(ICAP_XRESOLUTION), 150);

  TW_USERINTERFACE ui{0, 0, nullptr};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
  // The notice is already recorded when enabling returns, so nothing has to be pumped or waited
  // for. Comparing the whole list also rules out a second notice.
  EXPECT_EQ(Notices(), std::vector<TW_UINT16>{MSG_XFERREADY});
  EXPECT_EQ(RefCon(), 0x5A5Au);
  EXPECT_TRUE(fManager->Undelivered().empty());

  TW_IMAGEINFO info{};
  ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  // The frame is 2 by 1.5 inches, which at 150 dpi gives 300 by 225 pixels.
  EXPECT_EQ(TW_INT32{info.ImageWidth}, 300);
  EXPECT_EQ(TW_INT32{info.ImageLength}, 225);
  TW_IMAGELAYOUT layout{};
  ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);

  std::vector<uint8_t> image(size_t{300} * 225);
  const TW_UINT16 rc = MemoryTransfer(8192, [&](const TW_IMAGEMEMXFER& xfer, const uint8_t* strip) {
    // An ASSERT inside the lambda leaves only the lambda, not the test. It still skips the copy
    // below for a strip that would run past the image buffer.
    ASSERT_EQ(TW_UINT32{xfer.Columns}, 300u);
    ASSERT_LE(TW_UINT32{xfer.YOffset + xfer.Rows}, 225u);
    for (TW_UINT32 r = 0; r < xfer.Rows; ++r) {
      // Strip rows are BytesPerRow apart and may carry padding, while the image is packed at 300
      // bytes a row, one byte per gray pixel.
      std::memcpy(&image[(size_t{xfer.YOffset} + r) * 300], strip + size_t{r} * xfer.BytesPerRow,
                  300);
    }
  });
  EXPECT_EQ(rc, TWRC_XFERDONE);

  auto parsed = vscan::ParseProfile(kProfile, "a.profile");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  // The frame is the one the source reported, so the expected image is computed for the area it
  // says it scanned.
  const vscan::Frame frame{
      vscan::Fixed::FromTwain(layout.Frame.Left), vscan::Fixed::FromTwain(layout.Frame.Top),
      vscan::Fixed::FromTwain(layout.Frame.Right), vscan::Fixed::FromTwain(layout.Frame.Bottom)};
  const vscan::ExpectedImage expected = vscan::ExpectedScan(
      parsed.value(), frame, vscan::Fixed::FromInt(150), vscan::Fixed::FromInt(150), TWPT_GRAY, 8);
  // No difference becomes an empty string, so a failure prints the description of the first
  // mismatch.
  EXPECT_EQ(vscan::FirstDifference(expected, image.data(), 300, 300, 225).value_or(""), "");

  TW_PENDINGXFERS pending{};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 0);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_SUCCESS);
  // Checked only after closing, when the source must have given back all the memory it took from
  // the manager.
  EXPECT_EQ(fManager->LiveBlocks(), 0u);
}

TEST_F(StandardManagerRoadTest, TheSettingsDialogsCloseRequestArrivesThroughTheCallback) {
  // Reuses the name from the set-up with one more key, and has to come before OpenSource for the
  // dialog to cancel.
  fEnv.AddProfile("a.profile", std::string(kProfile) + "dialog_action = cancel\n");
  OpenSource();
  TW_USERINTERFACE ui{0xFFFF, 0, nullptr};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(Notices(), std::vector<TW_UINT16>{MSG_CLOSEDSREQ});
  EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(Ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource), TWRC_SUCCESS);
}

// The product name must match the one in kProfile. The first field becomes the test name, so it
// may hold only letters, digits and underscores.
constexpr OurLibrary kVirtualScanner{"Virtual", "korvel_virtual.ds", "Test Scanner",
                                     &PrepareProfiles};

INSTANTIATE_TEST_SUITE_P(Virtual, StandardLibraryTest, ::testing::Values(kVirtualScanner),
                         [](const auto& param) { return std::string(param.param.name); });
// Pairs the one library with each refusal in the table, giving one test per refusal.
INSTANTIATE_TEST_SUITE_P(Virtual, StandardEntryPointTest,
                         ::testing::Combine(::testing::Values(kVirtualScanner),
                                            ::testing::ValuesIn(kEntryPointRefusals)),
                         EntryPointCaseName);

}  // namespace
}  // namespace korvel::test
