// The scan parameters and their TWAIN mapping, through the built manager and
// virtual scanner.
#include <gtest/gtest.h>

#include <string>

#include "acquire_fixture.h"
#include "twain/parameters/twain_params.h"

namespace korvel::test {
namespace {

using AcquireParamsTest = AcquireFixture;

// No scanner is added, so the getters give fixed answers whatever was set before. Only the last
// check looks past them at the TWAIN object: its VisibleDialog is still true although p answers
// false, which shows that the setter was dropped and not merely hidden.
TEST_F(AcquireParamsTest, WithoutTwainSourceEverySetterIsIgnored) {
  TKorvelIO io(nullptr);
  TKVAcquireParams& p = io.AcquireParams();
  p.SetXResolution(300);
  p.SetAcquireFrameEnabled(false);
  p.SetPixelType(kvapMonochrome);
  p.SetVisibleDialog(false);
  p.SetAcquireCount(3);
  EXPECT_EQ(p.XResolution(), 0);
  EXPECT_TRUE(p.AcquireFrameEnabled());
  EXPECT_EQ(p.PixelType(), kvapFullColor);
  EXPECT_EQ(p.BitDepth(), 8);
  EXPECT_FALSE(p.VisibleDialog());
  EXPECT_EQ(p.AcquireCount(), -1);
  EXPECT_TRUE(p.DeviceOnline());
  EXPECT_EQ(p.Rotation(), kvarNone);
  EXPECT_EQ(p.Orientation(), kvaoPortrait);
  EXPECT_TRUE(p.IsPixelTypeSupported(kvapOther));
  // The fixed answers are separate from each other: PixelType reports full colour while the
  // support query denies it.
  EXPECT_FALSE(p.IsPixelTypeSupported(kvapFullColor));
  EXPECT_TRUE(io.TwainParams().VisibleDialog()) << "nothing reached the TWAIN object";
}

// A scanner is present here, so it is the chosen API, not a lack of sources, that brings the fixed
// answers. The false written while TWAIN was in effect is no longer visible once WIA is stored.
TEST_F(AcquireParamsTest, NonTwainApiGivesTheFixedAnswers) {
  AddScanner("1", "Flatbed");
  TKorvelIO io(nullptr);
  TKVAcquireParams& p = io.AcquireParams();
  p.SetAcquireFrameEnabled(false);
  EXPECT_FALSE(p.AcquireFrameEnabled());
  p.SetSource(kvaWIA, TKVVariant());
  EXPECT_TRUE(p.AcquireFrameEnabled());
  EXPECT_EQ(p.XResolution(), 0);
  EXPECT_TRUE(p.IsPixelTypeSupported(kvapMonochrome)) << "WIA takes every pixel type";
}

// Values are written through p and mostly read back through t, which shows that both reach the
// same TWAIN state. Frame index 0 is the left side and 3 the bottom.
TEST_F(AcquireParamsTest, ValuesGoToTheTwainObject) {
  AddScanner("1", "Flatbed");
  TKorvelIO io(nullptr);
  TKVAcquireParams& p = io.AcquireParams();
  TKVTwainParams& t = io.TwainParams();
  p.SetXResolution(300);
  p.SetYResolution(150);
  p.SetVisibleDialog(false);
  p.SetAutoFeed(true);
  p.SetAcquireFrameEnabled(true);
  p.SetAcquireFrame(0, 0.5);
  p.SetAcquireFrameBottom(4.25);
  EXPECT_EQ(t.XResolution().CurrentValue(), 300);
  EXPECT_EQ(t.YResolution().CurrentValue(), 150);
  EXPECT_FALSE(t.VisibleDialog());
  EXPECT_TRUE(t.AutoFeed());
  EXPECT_TRUE(p.AcquireFrameEnabled());
  EXPECT_EQ(t.AcquireFrameLeft(), 0.5);
  EXPECT_EQ(p.AcquireFrame(3), 4.25);
  EXPECT_EQ(p.AcquireFrame(7), 0) << "an index outside the frame";
}

// TWAIN's own field holds 0 for "no limit" while p presents the same state as -1, so a caller that
// writes 0 reads back -1. A positive count such as 2 comes back unchanged.
TEST_F(AcquireParamsTest, AcquireCountOfZeroReadsAll) {
  AddScanner("1", "Flatbed");
  TKorvelIO io(nullptr);
  TKVAcquireParams& p = io.AcquireParams();
  // A plain store: read first, or the capability read would overwrite it.
  EXPECT_EQ(p.AcquireCount(), -1);
  p.SetAcquireCount(0);
  EXPECT_EQ(io.TwainParams().AcceptedImages(), 0);
  EXPECT_EQ(p.AcquireCount(), -1);
  p.SetAcquireCount(2);
  EXPECT_EQ(p.AcquireCount(), 2);
}

TEST_F(AcquireParamsTest, PhysicalSizeInPixels) {
  AddScanner("1", "Flatbed", "glass_size = 8.5, 11.69\n");
  TKorvelIO io(nullptr);
  TKVAcquireParams& p = io.AcquireParams();
  p.SetXResolution(300);
  p.SetYResolution(200);
  EXPECT_DOUBLE_EQ(p.PhysicalWidth(), 8.5);
  // Each size uses the resolution of its own axis: 8.5 * 300 = 2550 and 11.69 * 200 = 2338.
  // Different resolutions are set so that swapped axes would show, as 1700 and 3507.
  EXPECT_EQ(p.PhysicalWidthPixels(), 2550);
  EXPECT_EQ(p.PhysicalHeightPixels(), 2338);  // 11.69 in, to 1/65536 in
}

// The first table goes through the setter and back; the second puts raw degrees into the
// capability to test the reading alone.
TEST_F(AcquireParamsTest, RotationInDegrees) {
  AddScanner("1", "Flatbed");
  TKorvelIO io(nullptr);
  TKVAcquireParams& p = io.AcquireParams();
  const std::pair<TKVAcquireRotation, double> written[] = {
      {kvar90CW, 90}, {kvar180CW, 180}, {kvar270CW, 270}, {kvarNone, 0}};
  for (const auto& [rotation, degrees] : written) {
    p.SetRotation(rotation);
    EXPECT_EQ(io.TwainParams().Rotation().CurrentValue(), degrees);
    EXPECT_EQ(p.Rotation(), rotation);
  }
  // Negative angles are taken a full turn on, so -90 reads as 270 and -270 as 90. An angle off the
  // quarter turns, such as 45, reads as no rotation. 90.7 still reads as 90, although rounding to
  // a whole degree would give 91.
  const std::pair<double, TKVAcquireRotation> read[] = {
      {-90, kvar270CW}, {-270, kvar90CW}, {-180, kvar180CW}, {45, kvarNone}, {90.7, kvar90CW}};
  for (const auto& [degrees, rotation] : read) {
    io.TwainParams().Rotation().SetCurrentValue(degrees);
    EXPECT_EQ(p.Rotation(), rotation) << degrees;
  }
}

// The codes are those of TWAIN's ICAP_ORIENTATION, where landscape is the 270 degree rotation, 3.
// A code with no counterpart, here 7, reads as portrait instead of failing.
TEST_F(AcquireParamsTest, OrientationInTwainCodes) {
  AddScanner("1", "Flatbed");
  TKorvelIO io(nullptr);
  TKVAcquireParams& p = io.AcquireParams();
  const std::pair<TKVAcquireOrientation, int32_t> cases[] = {
      {kvaoLandscape, 3}, {kvaoRotate90, 1}, {kvaoRotate180, 2}, {kvaoPortrait, 0}};
  for (const auto& [orientation, code] : cases) {
    p.SetOrientation(orientation);
    EXPECT_EQ(io.TwainParams().Orientation().CurrentValue(), code);
    EXPECT_EQ(p.Orientation(), orientation);
  }
  io.TwainParams().Orientation().SetCurrentValue(7);
  EXPECT_EQ(p.Orientation(), kvaoPortrait);
}

// One row: the profile lines that shape the scanner, the type written through the setter, the
// TWAIN type and depth this must leave behind, and the type the getter then makes of that pair.
struct PixelTypeCase {
  const char* profile;
  TKVAcquirePixelType written;
  int32_t pixelType;
  int32_t bitDepth;
  TKVAcquirePixelType read;
};

TEST_F(AcquireParamsTest, PixelTypeWithTheBitDepthConvention) {
  const PixelTypeCase cases[] = {
      // Depths per pixel: the source reports 24 and 48 for RGB.
      {"bit_depth_units = pixel\n", kvapFullColor16, 2, 48, kvapFullColor16},
      {"bit_depth_units = pixel\n", kvapFullColor, 2, 24, kvapFullColor},
      // Per channel: 8 and 16.
      {"bit_depth_units = channel\n", kvapFullColor16, 2, 16, kvapFullColor16},
      {"bit_depth_units = channel\n", kvapFullColor, 2, 8, kvapFullColor},
      // Monochrome leaves the depth alone; the RGB list has no 8 for grey.
      {"", kvapMonochrome, 0, 24, kvapMonochrome},
      {"", kvap8BitGrayScale, 1, 24, kvapOther},
      // No depth list: per channel, and 8 is not offered, so 24 stays.
      {"refuse_capabilities = ICAP_BITDEPTH\n", kvapFullColor, 2, 24, kvapOther},
  };
  int n = 0;
  for (const PixelTypeCase& c : cases) {
    // Each turn adds another scanner to the same environment, so the unique name is what selects
    // the one under test.
    const std::string name = "Case " + std::to_string(n++);
    SCOPED_TRACE(name);
    AddScanner(name, name, c.profile);
    TKorvelIO io(nullptr);
    ASSERT_TRUE(io.SetAcquireSource(kvaTwain, TKVVariant(name)));
    TKVAcquireParams& p = io.AcquireParams();
    // A known starting depth. In the monochrome, grey and refused-list rows a 24 afterwards means
    // that SetPixelType left the depth alone; the reading then follows from the pair, so grey with
    // 24 becomes kvapOther.
    p.SetBitDepth(24);
    p.SetPixelType(c.written);
    EXPECT_EQ(io.TwainParams().PixelType().CurrentValue(), c.pixelType);
    EXPECT_EQ(io.TwainParams().BitDepth().CurrentValue(), c.bitDepth);
    EXPECT_EQ(p.PixelType(), c.read);
  }
}

// The getter needs type and depth together. RGB with depth 8 is kvapOther here, although the
// channel profile of the previous test reads the same pair as full colour: the source's depth
// convention decides.
TEST_F(AcquireParamsTest, PixelTypeReadFromTypeAndDepth) {
  AddScanner("1", "Flatbed");
  TKorvelIO io(nullptr);
  TKVAcquireParams& p = io.AcquireParams();
  TKVTwainParams& t = io.TwainParams();
  const struct {
    int32_t type, depth;
    TKVAcquirePixelType read;
  } cases[] = {{0, 1, kvapMonochrome}, {1, 8, kvap8BitGrayScale}, {1, 16, kvap16BitGrayScale},
               {1, 4, kvapOther},      {2, 24, kvapFullColor},    {2, 8, kvapOther},
               {3, 8, kvapOther}};
  for (const auto& c : cases) {
    t.PixelType().SetCurrentValue(c.type);
    t.BitDepth().SetCurrentValue(c.depth);
    EXPECT_EQ(p.PixelType(), c.read) << c.type << "/" << c.depth;
  }
}

TEST_F(AcquireParamsTest, SupportedPixelTypesFollowTheSourcesLists) {
  AddScanner("1", "Gray and colour", "pixel_types = gray, rgb\n");
  TKorvelIO io(nullptr);
  TKVAcquireParams& p = io.AcquireParams();
  EXPECT_FALSE(p.IsPixelTypeSupported(kvapMonochrome));
  // Accepted although the depth list holds no 8, while 16-bit grey below is turned down for its
  // missing depth.
  EXPECT_TRUE(p.IsPixelTypeSupported(kvap8BitGrayScale));
  EXPECT_FALSE(p.IsPixelTypeSupported(kvap16BitGrayScale)) << "the depth list is RGB's: 24, 48";
  EXPECT_TRUE(p.IsPixelTypeSupported(kvapFullColor));
  EXPECT_TRUE(p.IsPixelTypeSupported(kvapFullColor16)) << "48 per pixel";
  EXPECT_TRUE(p.IsPixelTypeSupported(kvapOther));
}

// Refreshing for WIA alone leaves the TWAIN parameters as they were. Without an argument the
// refresh covers TWAIN too: the dialog is visible again, the capabilities count as unread and the
// selection falls from "Second" back to index 0.
TEST_F(AcquireParamsTest, RefreshPutsTheTwainParametersBack) {
  AddScanner("1", "Flatbed");
  AddScanner("2", "Second");
  TKorvelIO io(nullptr);
  TKVAcquireParams& p = io.AcquireParams();
  ASSERT_TRUE(p.SetSourceByStr("Second"));
  p.SetVisibleDialog(false);
  p.SetXResolution(300);
  p.Refresh({kvaWIA});
  EXPECT_FALSE(p.VisibleDialog());
  p.Refresh();
  EXPECT_TRUE(io.TwainParams().VisibleDialog());
  EXPECT_FALSE(io.TwainParams().CapabilitiesValid());
  EXPECT_EQ(io.TwainParams().SelectedSource(), 0);
}

}  // namespace
}  // namespace korvel::test
