// Capability negotiation: containers, values taken, refused and changed,
// units and the image layout.
#include <algorithm>
#include <cstring>

#include "vscan_fixture.h"
#include "win/memory.h"

namespace korvel::test {
namespace {

using namespace twain;

// The tests lean on both lists: 310 dpi is taken as 300, 2400 lies beyond the last entry, and
// twips is refused as it is not among the units.
const char* const kProfile =
    "x_resolutions = 75, 100, 150, 300, 600\n"
    "units = inches, centimeters\n";

struct ContainerCase {
  TW_UINT16 cap;
  TW_UINT16 conType;
  TW_UINT16 itemType;
};

// What MSG_GET must answer for each capability. The table also serves as the list that
// CAP_SUPPORTEDCAPS has to contain, so a row added here is checked both ways.
const ContainerCase kContainers[] = {
    {ICAP_XRESOLUTION, TWON_ENUMERATION, TWTY_FIX32},
    {ICAP_PIXELTYPE, TWON_ENUMERATION, TWTY_UINT16},
    {ICAP_BITDEPTH, TWON_ENUMERATION, TWTY_UINT16},
    {ICAP_UNITS, TWON_ENUMERATION, TWTY_UINT16},
    {ICAP_XFERMECH, TWON_ENUMERATION, TWTY_UINT16},
    {ICAP_COMPRESSION, TWON_ENUMERATION, TWTY_UINT16},
    {ICAP_PIXELFLAVOR, TWON_ENUMERATION, TWTY_UINT16},
    {ICAP_PLANARCHUNKY, TWON_ENUMERATION, TWTY_UINT16},
    {ICAP_BRIGHTNESS, TWON_RANGE, TWTY_FIX32},
    {ICAP_CONTRAST, TWON_RANGE, TWTY_FIX32},
    {ICAP_THRESHOLD, TWON_RANGE, TWTY_FIX32},
    {CAP_UICONTROLLABLE, TWON_ONEVALUE, TWTY_BOOL},
    {CAP_INDICATORS, TWON_ONEVALUE, TWTY_BOOL},
    {ICAP_PHYSICALWIDTH, TWON_ONEVALUE, TWTY_FIX32},
    {CAP_XFERCOUNT, TWON_ONEVALUE, TWTY_INT16},
    {CAP_CAPTION, TWON_ONEVALUE, TWTY_STR255},
    {CAP_SUPPORTEDCAPS, TWON_ARRAY, TWTY_UINT16},
};

// Opens the source with kProfile before each test. Tests that need another profile start from
// VirtualScannerTest and call Open themselves.
class VirtualCapabilityTest : public VirtualScannerTest {
 protected:
  void SetUp() override {
    VirtualScannerTest::SetUp();
    Open(kProfile);
  }
};

TEST_F(VirtualCapabilityTest, AnswersEachInTheContainerADriverUses) {
  for (const ContainerCase& c : kContainers) {
    CapRead got;
    ASSERT_EQ(GetCap(c.cap, MSG_GET, got), TWRC_SUCCESS) << std::hex << c.cap;
    EXPECT_EQ(got.conType, c.conType) << std::hex << c.cap;
    EXPECT_EQ(got.itemType, c.itemType) << std::hex << c.cap;
    CapRead current;
    ASSERT_EQ(GetCap(c.cap, MSG_GETCURRENT, current), TWRC_SUCCESS);
    // Asked for the current value alone, an enumeration or a range shrinks to one value; the array
    // stays an array.
    EXPECT_EQ(current.conType, c.conType == TWON_ARRAY ? TWON_ARRAY : TWON_ONEVALUE);
  }
}

TEST_F(VirtualCapabilityTest, ListsWhatItSupports) {
  CapRead supported;
  ASSERT_EQ(GetCap(CAP_SUPPORTEDCAPS, MSG_GET, supported), TWRC_SUCCESS);
  for (const ContainerCase& c : kContainers) {
    EXPECT_NE(std::ranges::find(supported.items, c.cap), supported.items.end())
        << std::hex << c.cap;
  }
  CapRead none;
  EXPECT_EQ(GetCap(ICAP_ZOOMFACTOR, MSG_GET, none), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_CAPUNSUPPORTED);
}

TEST_F(VirtualCapabilityTest, EnumerationShowsCurrentAndDefault) {
  ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, 300), TWRC_SUCCESS);
  CapRead res;
  ASSERT_EQ(GetCap(ICAP_XRESOLUTION, MSG_GET, res), TWRC_SUCCESS);
  EXPECT_EQ(res.items, (std::vector<double>{75, 100, 150, 300, 600}));
  // Indexes count from 0: 300 is the fourth item and the default 100 the second. Setting a value
  // moves the current index and leaves the default.
  EXPECT_EQ(res.currentIndex, 3u);
  EXPECT_EQ(res.defaultIndex, 1u);
  CapRead def;
  ASSERT_EQ(GetCap(ICAP_XRESOLUTION, MSG_GETDEFAULT, def), TWRC_SUCCESS);
  EXPECT_EQ(def.items, std::vector<double>{100});
}

struct SetCase {
  const char* name;
  TW_UINT16 cap;
  double value;
  TW_UINT16 rc;
  TW_UINT16 cc;
  double current;
};

// A value between the offered ones is rounded with TWRC_CHECKSTATUS, which is no failure, so the
// condition stays TWCC_SUCCESS: 310 becomes 300 and 10.25 becomes 10. A refused value leaves the
// one in force since opening, 100 dpi or brightness 0.
const SetCase kSetCases[] = {
    {"offered resolution", ICAP_XRESOLUTION, 150, TWRC_SUCCESS, TWCC_SUCCESS, 150},
    {"nearby resolution", ICAP_XRESOLUTION, 310, TWRC_CHECKSTATUS, TWCC_SUCCESS, 300},
    {"resolution beyond the device", ICAP_XRESOLUTION, 2400, TWRC_FAILURE, TWCC_BADVALUE, 100},
    {"brightness in range", ICAP_BRIGHTNESS, 250, TWRC_SUCCESS, TWCC_SUCCESS, 250},
    {"brightness between steps", ICAP_BRIGHTNESS, 10.25, TWRC_CHECKSTATUS, TWCC_SUCCESS, 10},
    {"brightness out of range", ICAP_BRIGHTNESS, 1500, TWRC_FAILURE, TWCC_BADVALUE, 0},
    {"threshold", ICAP_THRESHOLD, 200, TWRC_SUCCESS, TWCC_SUCCESS, 200},
};

class VirtualSetTest : public VirtualCapabilityTest,
                       public ::testing::WithParamInterface<SetCase> {};

TEST_P(VirtualSetTest, TakesRoundsOrRefuses) {
  const SetCase& c = GetParam();
  EXPECT_EQ(SetFix32(c.cap, c.value), c.rc);
  EXPECT_EQ(Condition(), c.cc);
  EXPECT_EQ(Current(c.cap), c.current);
}

// GoogleTest does not accept spaces in a parameter's name, so "nearby resolution" becomes
// nearby_resolution.
INSTANTIATE_TEST_SUITE_P(Values, VirtualSetTest, ::testing::ValuesIn(kSetCases), [](const auto& p) {
  std::string name = p.param.name;
  std::ranges::replace(name, ' ', '_');
  return name;
});

TEST_F(VirtualCapabilityTest, PixelTypeSelectsItsBitDepths) {
  // The pixel type has to be set first: black and white leaves 1 as the only depth, so 8 is a bad
  // value from then on.
  ASSERT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW), TWRC_SUCCESS);
  CapRead depths;
  ASSERT_EQ(GetCap(ICAP_BITDEPTH, MSG_GET, depths), TWRC_SUCCESS);
  EXPECT_EQ(depths.items, std::vector<double>{1});
  EXPECT_EQ(SetOne(ICAP_BITDEPTH, TWTY_UINT16, 8), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  EXPECT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_CMYK), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
}

TEST_F(VirtualCapabilityTest, ResetRestoresThePowerOnValueAndConstraints) {
  // The container is laid out by hand without padding: item type at byte 0, item count at 2,
  // current index at 6, default index at 10, items from 14. Two 16-bit items take the 4 extra
  // bytes. memcpy copes with the unaligned 32-bit fields, and the default index stays 0 from the
  // vector.
  std::vector<uint8_t> enumeration(14 + 4);
  const TW_UINT16 type = TWTY_UINT16;
  const uint32_t count = 2, current = 1;
  std::memcpy(&enumeration[0], &type, 2);
  std::memcpy(&enumeration[2], &count, 4);
  std::memcpy(&enumeration[6], &current, 4);
  const uint16_t items[] = {TWPT_BW, TWPT_GRAY};
  std::memcpy(&enumeration[14], items, 4);
  ASSERT_EQ(SetContainer(ICAP_PIXELTYPE, TWON_ENUMERATION, enumeration), TWRC_SUCCESS);
  CapRead constrained;
  ASSERT_EQ(GetCap(ICAP_PIXELTYPE, MSG_GET, constrained), TWRC_SUCCESS);
  EXPECT_EQ(constrained.items, (std::vector<double>{TWPT_BW, TWPT_GRAY}));
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_GRAY);
  EXPECT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB), TWRC_FAILURE);

  // The reset is sent without a container; the source puts its answer into hContainer, and that
  // handle is the caller's to free.
  TW_CAPABILITY reset{ICAP_PIXELTYPE, TWON_DONTCARE16, nullptr};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_CAPABILITY, MSG_RESET, &reset), TWRC_SUCCESS);
  GlobalFree(static_cast<HGLOBAL>(reset.hContainer));
  // The value comes back to RGB, which the constraint had shut out, and not to the constrained
  // list's default, black and white.
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_RGB);
  EXPECT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW), TWRC_SUCCESS);
}

TEST_F(VirtualCapabilityTest, ReadOnlyCapabilitiesRefuseSet) {
  EXPECT_EQ(SetFix32(ICAP_PHYSICALWIDTH, 5), TWRC_FAILURE);
  // The capability exists but cannot be set, so the condition is neither TWCC_CAPUNSUPPORTED nor
  // TWCC_BADVALUE.
  EXPECT_EQ(Condition(), TWCC_CAPBADOPERATION);
  EXPECT_EQ(SetOne(CAP_UICONTROLLABLE, TWTY_BOOL, 0), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_CAPBADOPERATION);
}

TEST_F(VirtualCapabilityTest, UnitsConvertPhysicalSizesAndFrames) {
  EXPECT_NEAR(Current(ICAP_PHYSICALWIDTH), 8.5, 1e-4);
  ASSERT_EQ(SetOne(ICAP_UNITS, TWTY_UINT16, TWUN_CENTIMETERS), TWRC_SUCCESS);
  // 8.5 x 2.54 = 21.59 and 11.69 x 2.54 = 29.6926: the same sheet, told in the unit in force.
  EXPECT_NEAR(Current(ICAP_PHYSICALWIDTH), 21.59, 1e-3);
  EXPECT_NEAR(Current(ICAP_PHYSICALHEIGHT), 29.6926, 1e-3);
  TW_IMAGELAYOUT layout{};
  // A frame holds left, top, right and bottom, each a whole part and a fraction in 65536ths, so
  // 0x8000 is one half. It is set in centimetres and read in inches, so 5.5 must come back as
  // about 2.165.
  layout.Frame = TW_FRAME{{0, 0}, {0, 0}, {5, 0x8000}, {10, 0}};  // 5.5 x 10 cm
  ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_SUCCESS);
  ASSERT_EQ(SetOne(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES), TWRC_SUCCESS);
  TW_IMAGELAYOUT inches{};
  ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &inches), TWRC_SUCCESS);
  EXPECT_NEAR(vscan::Fixed::FromTwain(inches.Frame.Right).ToDouble(), 5.5 / 2.54, 1e-4);
  EXPECT_NEAR(vscan::Fixed::FromTwain(inches.Frame.Bottom).ToDouble(), 10 / 2.54, 1e-4);
  EXPECT_EQ(SetOne(ICAP_UNITS, TWTY_UINT16, TWUN_TWIPS), TWRC_FAILURE);
}

TEST_F(VirtualCapabilityTest, LayoutIsKeptInsideThePhysicalArea) {
  TW_IMAGELAYOUT layout{};
  layout.Frame = TW_FRAME{{1, 0}, {1, 0}, {20, 0}, {5, 0}};
  // The right edge at 20 inches is cut to the area's 8.5, read back as 8 and 0x8000; the bottom at
  // 5 fits and stays. TWRC_CHECKSTATUS tells the caller that the frame was changed.
  EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_CHECKSTATUS);
  TW_IMAGELAYOUT kept{};
  ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &kept), TWRC_SUCCESS);
  EXPECT_EQ(kept.Frame.Right.Whole, 8);
  EXPECT_EQ(kept.Frame.Right.Frac, 0x8000);
  EXPECT_EQ(kept.Frame.Bottom.Whole, 5);

  TW_IMAGELAYOUT outside{};
  // The left edge at 9 is already past 8.5, so cutting would leave nothing and the frame is
  // refused.
  outside.Frame = TW_FRAME{{9, 0}, {0, 0}, {12, 0}, {3, 0}};
  EXPECT_EQ(Request(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &outside),
            std::make_pair(TW_UINT16{TWRC_FAILURE}, TW_UINT16{TWCC_BADVALUE}));

  TW_IMAGELAYOUT reset{};
  ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_RESET, &reset), TWRC_SUCCESS);
  EXPECT_EQ(reset.Frame.Right.Whole, 8);
  EXPECT_EQ(reset.Frame.Bottom.Whole, 11);
}

TEST_F(VirtualCapabilityTest, CaptionAndTransferCountTakeTheirValues) {
  // Two bytes of item type, then the 256 bytes of a TW_STR255. The vector starts as zeros, so the
  // rest after the text stays zero.
  std::vector<uint8_t> caption(2 + 256);
  const TW_UINT16 type = TWTY_STR255;
  std::memcpy(caption.data(), &type, 2);
  std::strcpy(reinterpret_cast<char*>(caption.data() + 2), "Invoice 42");
  ASSERT_EQ(SetContainer(CAP_CAPTION, TWON_ONEVALUE, caption), TWRC_SUCCESS);
  CapRead got;
  ASSERT_EQ(GetCap(CAP_CAPTION, MSG_GET, got), TWRC_SUCCESS);
  EXPECT_EQ(got.text, "Invoice 42");
  EXPECT_EQ(SetOne(CAP_XFERCOUNT, TWTY_INT16, 0), TWRC_FAILURE);
  EXPECT_EQ(SetOne(CAP_XFERCOUNT, TWTY_INT16, 3), TWRC_SUCCESS);
  EXPECT_EQ(Current(CAP_XFERCOUNT), 3);
}

TEST_F(VirtualScannerTest, RefusedCapabilitiesAreUnsupported) {
  Open("refuse_capabilities = ICAP_BRIGHTNESS, CAP_UICONTROLLABLE\n");
  CapRead got;
  EXPECT_EQ(GetCap(ICAP_BRIGHTNESS, MSG_GET, got), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_CAPUNSUPPORTED);
  EXPECT_EQ(GetCap(CAP_UICONTROLLABLE, MSG_GET, got), TWRC_FAILURE);
  CapRead supported;
  ASSERT_EQ(GetCap(CAP_SUPPORTEDCAPS, MSG_GET, supported), TWRC_SUCCESS);
  // A refused capability must vanish from the list too, or an application going by the list would
  // still ask for it.
  EXPECT_EQ(std::ranges::find(supported.items, ICAP_BRIGHTNESS), supported.items.end());
}

TEST_F(VirtualScannerTest, RefusingAllAnswersNoCapabilityAtAll) {
  Open("refuse_capabilities = all\n");
  for (TW_UINT16 cap : {CAP_SUPPORTEDCAPS, ICAP_XRESOLUTION, ICAP_UNITS, CAP_INDICATORS}) {
    CapRead got;
    EXPECT_EQ(GetCap(cap, MSG_GET, got), TWRC_FAILURE) << std::hex << cap;
    EXPECT_EQ(Condition(), TWCC_CAPUNSUPPORTED);
  }
  EXPECT_EQ(SetOne(CAP_INDICATORS, TWTY_BOOL, 0), TWRC_FAILURE);
}

TEST_F(VirtualScannerTest, RefusedAndIgnoredSetsKeepTheValue) {
  Open("refuse_set = ICAP_XFERMECH\nignore_set = ICAP_PIXELFLAVOR\n");
  // refuse_set gives an error, while ignore_set reports success and changes nothing; there it
  // takes reading the value back to notice.
  EXPECT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  EXPECT_EQ(Current(ICAP_XFERMECH), TWSX_NATIVE);
  EXPECT_EQ(SetOne(ICAP_PIXELFLAVOR, TWTY_UINT16, TWPF_VANILLA), TWRC_SUCCESS);
  EXPECT_EQ(Current(ICAP_PIXELFLAVOR), TWPF_CHOCOLATE);
  const std::vector<VscanRequest> journal = Journal();
  const auto sets = std::ranges::count_if(journal, [](const VscanRequest& r) {
    // Only sets that carry a value are counted; Field gives an empty text when there is none.
    return r.Is("DAT_CAPABILITY", "MSG_SET") && r.Field("value") != "";
  });
  EXPECT_EQ(sets, 2) << "both sends are journaled";
}

TEST_F(VirtualScannerTest, RawAnswersAreTheBytesGiven) {
  // A resolution of -1 dpi, and a Boolean as an enumeration of two.
  Open(
      "raw_answers = ICAP_XRESOLUTION ONEVALUE 0700ffff0000, "
      "CAP_INDICATORS ENUMERATION 060002000000010000000000000001000000\n");
  CapRead res;
  ASSERT_EQ(GetCap(ICAP_XRESOLUTION, MSG_GET, res), TWRC_SUCCESS);
  EXPECT_EQ(res.conType, TWON_ONEVALUE);
  EXPECT_EQ(res.items, std::vector<double>{-1});
  CapRead current;
  ASSERT_EQ(GetCap(ICAP_XRESOLUTION, MSG_GETCURRENT, current), TWRC_SUCCESS);
  EXPECT_EQ(current.items, std::vector<double>{-1});
  CapRead indicators;
  ASSERT_EQ(GetCap(CAP_INDICATORS, MSG_GET, indicators), TWRC_SUCCESS);
  EXPECT_EQ(indicators.conType, TWON_ENUMERATION);
  EXPECT_EQ(indicators.items, (std::vector<double>{1, 0}));
  // Index 1 points at the second item, 0, so the current value is false.
  EXPECT_EQ(indicators.currentIndex, 1u);
}

TEST_F(VirtualScannerTest, PlanarAtStartCanBeSwitchedToChunky) {
  Open("planar_chunky = planar\n");
  EXPECT_EQ(Current(ICAP_PLANARCHUNKY), TWPC_PLANAR);
  EXPECT_EQ(SetOne(ICAP_PLANARCHUNKY, TWTY_UINT16, TWPC_CHUNKY), TWRC_SUCCESS);
  EXPECT_EQ(Current(ICAP_PLANARCHUNKY), TWPC_CHUNKY);
}

}  // namespace
}  // namespace korvel::test
