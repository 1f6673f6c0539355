// The device's options as capabilities: constraints as containers, settings
// the device changes reported with TWRC_CHECKSTATUS, the feeder from the
// document source, and every other capability the engine reads refused.
#include <cmath>

#include "sane_fixture.h"
#include "win/memory.h"

namespace korvel::test {
namespace {

using namespace twain;

// Asks an opened source for its capabilities, changes some and reads back what it kept. Each test
// calls Open first and then works through the fixture's GetCap, SetOne, SetFrame and Current, or
// through Ds where it needs the raw record. After a refusal the tests read Condition before
// sending anything else, because the return code alone does not tell an unknown capability from a
// bad value or a forbidden operation.
class SaneCapabilityTest : public SaneSourceTest {};

// One millimetre in inches, the unit in force unless a test sets another: 200 mm is about 7.874.
constexpr double kMillimetre = 1 / 25.4;

TEST_F(SaneCapabilityTest, OptionsAnswerWithTheirConstraints) {
  Open();
  struct Row {
    TW_UINT16 cap;
    TW_UINT16 conType;
    std::vector<double> items;  // an enumeration's items
    double current;
  };
  const Row rows[] = {
      {ICAP_PIXELTYPE, TWON_ENUMERATION, {TWPT_BW, TWPT_GRAY, TWPT_RGB}, TWPT_GRAY},
      {ICAP_BITDEPTH, TWON_ENUMERATION, {8, 16}, 8},
      {ICAP_XFERMECH, TWON_ENUMERATION, {TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY}, TWSX_NATIVE},
      {ICAP_UNITS, TWON_ENUMERATION, {TWUN_INCHES, TWUN_CENTIMETERS, TWUN_MILLIMETERS}, 0},
      {ICAP_COMPRESSION, TWON_ENUMERATION, {TWCP_NONE}, TWCP_NONE},
      {ICAP_PIXELFLAVOR, TWON_ENUMERATION, {TWPF_CHOCOLATE}, TWPF_CHOCOLATE},
      {ICAP_XRESOLUTION, TWON_RANGE, {}, 50},
      {ICAP_YRESOLUTION, TWON_RANGE, {}, 50},
      {ICAP_PHYSICALWIDTH, TWON_ONEVALUE, {200 * kMillimetre}, 200 * kMillimetre},
      {ICAP_PHYSICALHEIGHT, TWON_ONEVALUE, {200 * kMillimetre}, 200 * kMillimetre},
      {CAP_FEEDERENABLED, TWON_ONEVALUE, {0}, 0},
      {CAP_DUPLEX, TWON_ONEVALUE, {0}, 0},
      {CAP_UICONTROLLABLE, TWON_ONEVALUE, {1}, 1},
  };
  for (const Row& row : rows) {
    // Names the capability in a failure message, which would otherwise point only at the loop.
    SCOPED_TRACE(std::to_string(row.cap));
    CapRead c;
    ASSERT_EQ(GetCap(row.cap, MSG_GET, c), TWRC_SUCCESS);
    EXPECT_EQ(c.conType, row.conType);
    // Both range rows are resolutions and share the limits 1 to 1200, which is why their items
    // stay empty.
    if (row.conType == TWON_RANGE) {
      EXPECT_EQ(c.minValue, 1);
      EXPECT_EQ(c.maxValue, 1200);
      EXPECT_EQ(c.stepSize, 1);
      EXPECT_EQ(c.currentValue, row.current);
    } else {
      ASSERT_EQ(c.items.size(), row.items.size());
      // Lengths travel as TW_FIX32, in steps of 1/65536, so they cannot be compared exactly.
      for (size_t i = 0; i < row.items.size(); ++i) EXPECT_NEAR(c.items[i], row.items[i], 1e-4);
      EXPECT_NEAR(Current(row.cap), row.current, 1e-4);
    }
  }
}

TEST_F(SaneCapabilityTest, CapabilitiesWithoutAnOptionAreUnsupported) {
  Open();
  for (const TW_UINT16 cap : {ICAP_ORIENTATION, ICAP_GAMMA, CAP_AUTOFEED, ICAP_BRIGHTNESS,
                              CAP_DUPLEXENABLED, ICAP_SUPPORTEDSIZES, ICAP_ROTATION}) {
    CapRead c;
    EXPECT_EQ(GetCap(cap, MSG_GET, c), TWRC_FAILURE) << cap;
    EXPECT_EQ(Condition(), TWCC_CAPUNSUPPORTED) << cap;
  }
  CapRead supported;
  ASSERT_EQ(GetCap(CAP_SUPPORTEDCAPS, MSG_GET, supported), TWRC_SUCCESS);
  // The list has to agree with the single answers: a refused capability is absent, and a supported
  // one appears exactly once.
  EXPECT_EQ(std::count(supported.items.begin(), supported.items.end(), ICAP_GAMMA), 0);
  EXPECT_EQ(std::count(supported.items.begin(), supported.items.end(), ICAP_XRESOLUTION), 1);
}

TEST_F(SaneCapabilityTest, ThePixelTypeSetsModeAndDepthAndTheBitDepthsFollow) {
  Open();
  struct Row {
    TW_UINT16 pixelType;
    std::vector<double> depths;
  };
  // Grey comes last on purpose: the checks after the loop need its depths of 8 and 16. With colour
  // last, 16 would not be on offer. The order also makes every step a real change, as the device
  // opens in grey.
  const Row rows[] = {{TWPT_BW, {1}}, {TWPT_RGB, {24, 48}}, {TWPT_GRAY, {8, 16}}};
  for (const Row& row : rows) {
    ASSERT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, row.pixelType), TWRC_SUCCESS);
    EXPECT_EQ(Current(ICAP_PIXELTYPE), row.pixelType);
    CapRead depths;
    ASSERT_EQ(GetCap(ICAP_BITDEPTH, MSG_GET, depths), TWRC_SUCCESS);
    EXPECT_EQ(depths.items, row.depths) << row.pixelType;
  }
  EXPECT_EQ(SetOne(ICAP_BITDEPTH, TWTY_UINT16, 16), TWRC_SUCCESS);
  EXPECT_EQ(Current(ICAP_BITDEPTH), 16);
  // A depth off the list is refused, not moved to the nearest one as a resolution is.
  EXPECT_EQ(SetOne(ICAP_BITDEPTH, TWTY_UINT16, 12), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  EXPECT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_CMYK), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
}

TEST_F(SaneCapabilityTest, NumbersOutsideTheTypeOfASettingAreRefused) {
  Open();
  struct Row {
    TW_UINT16 cap;
    TW_UINT16 itemType;
    double value;
  };
  // Cut to 16 bits, 65536 + TWPT_RGB would turn into TWPT_RGB and 65536 + 8 into 8, both
  // acceptable values. Likewise 4e9 would wrap to -294967296 in 32 signed bits. The test proves
  // that the range is checked before the number is narrowed.
  const Row rows[] = {{ICAP_PIXELTYPE, TWTY_INT16, -1},
                      {ICAP_BITDEPTH, TWTY_INT16, -8},
                      {ICAP_PIXELTYPE, TWTY_UINT32, 65536 + TWPT_RGB},
                      {ICAP_BITDEPTH, TWTY_UINT32, 65536 + 8},
                      {CAP_XFERCOUNT, TWTY_UINT32, 4e9}};
  for (const Row& row : rows) {
    EXPECT_EQ(SetOne(row.cap, row.itemType, row.value), TWRC_FAILURE)
        << row.cap << " " << row.value;
    EXPECT_EQ(Condition(), TWCC_BADVALUE);
  }
  // The refusals must also leave the settings as they were.
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_GRAY);
  EXPECT_EQ(Current(CAP_XFERCOUNT), -1);
}

TEST_F(SaneCapabilityTest, ASettingTheDeviceChangesAnswersCheckStatusWithWhatItTook) {
  Open();
  // 1500 lies above the range, so the device takes its maximum, 1200, and the answer says that the
  // value differs from the request.
  EXPECT_EQ(SetOne(ICAP_XRESOLUTION, TWTY_FIX32, 1500), TWRC_CHECKSTATUS);
  EXPECT_EQ(Current(ICAP_XRESOLUTION), 1200);
  EXPECT_EQ(Current(ICAP_YRESOLUTION), 1200) << "one resolution option serves both";
  EXPECT_EQ(SetOne(ICAP_XRESOLUTION, TWTY_FIX32, 300), TWRC_SUCCESS);
  EXPECT_EQ(Current(ICAP_XRESOLUTION), 300);
  // Millimetres in steps of 1: 0.5 inch is 12.7 mm, which the device takes as 13.
  EXPECT_EQ(SetFrame(0.5, 1, 2, 3), TWRC_CHECKSTATUS);
  TW_IMAGELAYOUT layout{};
  ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);
  // Whole holds the integer part and Frac the rest in 65536ths: 13 mm is about 0.5118 inch, so
  // Whole is 0 and Frac about 33542.
  const auto inches = [](const TW_FIX32& f) { return f.Whole + f.Frac / 65536.0; };
  EXPECT_NEAR(inches(layout.Frame.Left), 13 * kMillimetre, 1e-4);
  EXPECT_NEAR(inches(layout.Frame.Top), 25 * kMillimetre, 1e-4);
  EXPECT_NEAR(inches(layout.Frame.Right), 51 * kMillimetre, 1e-4);
  EXPECT_NEAR(inches(layout.Frame.Bottom), 76 * kMillimetre, 1e-4);
  // The left edge lies to the right of the right one. Such a frame is refused outright, not
  // adjusted.
  EXPECT_EQ(SetFrame(2, 1, 1, 3), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
}

TEST_F(SaneCapabilityTest, ResetAndDefaultGiveTheValueTheDeviceOpenedWith) {
  Open();
  // Moves the current value away from 50 first; otherwise a default that merely echoed the current
  // value would pass.
  ASSERT_EQ(SetOne(ICAP_XRESOLUTION, TWTY_FIX32, 600), TWRC_SUCCESS);
  CapRead fallback;
  ASSERT_EQ(GetCap(ICAP_XRESOLUTION, MSG_GETDEFAULT, fallback), TWRC_SUCCESS);
  EXPECT_EQ(fallback.items, std::vector<double>{50});
  TW_CAPABILITY capability{ICAP_XRESOLUTION, TWON_DONTCARE16, nullptr};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_CAPABILITY, MSG_RESET, &capability), TWRC_SUCCESS);
  // The reset answers with a container that the caller has to free.
  GlobalFree(static_cast<HGLOBAL>(capability.hContainer));
  EXPECT_EQ(Current(ICAP_XRESOLUTION), 50);
}

TEST_F(SaneCapabilityTest, ReportedCapabilitiesAreNotSettable) {
  Open();
  CapRead support;
  ASSERT_EQ(GetCap(ICAP_PHYSICALWIDTH, MSG_QUERYSUPPORT, support), TWRC_SUCCESS);
  // Bit 0x0002 is TWQC_SET, the flag for a capability that can be set.
  EXPECT_EQ(static_cast<int>(support.items.at(0)) & 0x0002, 0);
  EXPECT_EQ(SetOne(ICAP_PHYSICALWIDTH, TWTY_FIX32, 3), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_CAPBADOPERATION);
  // The transfer count can be set, but not to 0, so the condition is a bad value and not a bad
  // operation.
  EXPECT_EQ(SetOne(CAP_XFERCOUNT, TWTY_INT16, 0), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
}

TEST_F(SaneCapabilityTest, LengthsFollowTheUnits) {
  Open();
  ASSERT_EQ(SetOne(ICAP_UNITS, TWTY_UINT16, TWUN_CENTIMETERS), TWRC_SUCCESS);
  EXPECT_NEAR(Current(ICAP_PHYSICALWIDTH), 20.0, 1e-3);
  // These are 10, 20, 50 and 60 mm, which fit the device's steps of 1 mm, so the answer is plain
  // success with no rounding to report.
  ASSERT_EQ(SetFrame(1, 2, 5, 6), TWRC_SUCCESS);  // whole millimetres
  // Changing the units after the frame is set shows that the stored frame is converted on reading:
  // the right edge of 5 cm must come back as about 1.9685 inches.
  ASSERT_EQ(SetOne(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES), TWRC_SUCCESS);
  TW_IMAGELAYOUT layout{};
  ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);
  EXPECT_NEAR(layout.Frame.Right.Whole + layout.Frame.Right.Frac / 65536.0, 50 * kMillimetre, 1e-4);
}

TEST_F(SaneCapabilityTest, TheFeederIsTheDocumentSourcesFeederEntry) {
  Open();
  ASSERT_EQ(SetOne(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
  EXPECT_EQ(Current(CAP_FEEDERENABLED), 1);
  EXPECT_EQ(Current(CAP_FEEDERLOADED), 1);
  // Switching back shows that the setting works both ways.
  ASSERT_EQ(SetOne(CAP_FEEDERENABLED, TWTY_BOOL, 0), TWRC_SUCCESS);
  EXPECT_EQ(Current(CAP_FEEDERENABLED), 0);
}

}  // namespace
}  // namespace korvel::test
