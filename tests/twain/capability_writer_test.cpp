/*
 * Checks the bytes the capability writer sends to a source that is described by a script. Send
 * writes the script, reads the capabilities into the fixture's params, applies the test's change,
 * opens the source, removes the journal and calls KVTW_SetCapabilities. Tests match SET lines made
 * of capability code, container kind and little-endian contents, or look at the returned record
 * for the transfer mode and the inversion flag. The order in Send matters, as the writer sends
 * what changed since the read.
 */
#include "twain/capability_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "script_fixture.h"
#include "twain/global_settings.h"

namespace korvel::test {
namespace {

using namespace twain;

// A flatbed that answers what the writer asks about.
const char* const kScanner =
    "name Write Scan\n"
    "get 0x0101 enum 4 1 0 1 2 5\n"
    "get 0x0103 enum 4 0 0 2\n"
    "get 0x1118 enum 7 0 100f 300f\n"
    "get 0x1119 enum 7 0 100f 300f\n"
    "get 0x111f onevalue 4 0\n"
    "get 0x0100 onevalue 4 0\n"
    "get 0x1002 onevalue 6 0\n"
    "get 0x1007 onevalue 6 0\n"
    "get 0x1010 onevalue 6 0\n"
    "get 0x100b onevalue 6 1\n"
    "get 0x1111 onevalue 7 8.5f\n"
    "get 0x1112 onevalue 7 11.69f\n";

class CapabilityWriterTest : public ScriptedSourceTest {
 protected:
  // The compatibility options are global, so a test that adds one has to leave the usual set
  // behind.
  ~CapabilityWriterTest() override {
    KVGlobalSettings().SetTwainCompatibilityOptions({kvtcCropBufferedTransferImage});
  }

  // Reads the capabilities, lets the test change the request, then sends it
  // with the given transfer mode; returns the record the writer worked on.
  template <typename Change>
  TGrec Send(const std::string& extra, TKVTransferMode mode, Change change) {
    // The extra lines come after those of kScanner, and cases such as NativeOnly rely on their get
    // line taking the place of the earlier one for the same capability.
    WriteScript(kScanner + extra);
    // params lives as long as the test, and some tests call Send twice. Reading again here makes
    // the second request start from the source's values and not from the first one's changes.
    params.GetFromScanner();
    change(params);
    OpenScriptedSource source(params);
    EXPECT_TRUE(source.opened);
    // The source is already open, so removing the file here discards the requests made by reading
    // and opening. What the tests count is then the sending alone.
    std::remove((ScriptPath() + ".journal").c_str());
    source.g.TransferMode = mode;
    EXPECT_TRUE(KVTW_SetCapabilities(source.g));
    return source.g;
  }
  TGrec Send(const std::string& extra, TKVTransferMode mode) {
    return Send(extra, mode, [](TKVTwainParams&) {});
  }

  // Kept in the fixture so that a test can see what the writer did to the request, as
  // ColourBeyondRgbIsAskedAsRgb does with the pixel type.
  TKVTwainParams params{nullptr};
};

// 300 is 0x012c, so after the type 0700 come 2c01 for Whole and 0000 for Frac. The first check
// rules out an additional list request for the same capability.
TEST_F(CapabilityWriterTest, OnlyTheChangedResolutionIsSent) {
  Send("", tmBuffered, [](TKVTwainParams& p) { p.XResolution().SetCurrentValue(300); });
  EXPECT_EQ(Count("SET 1118"), 1);
  EXPECT_EQ(Count("SET 1118 5 07002c010000"), 1);
  EXPECT_EQ(Count("SET 1119"), 0);
}

TEST_F(CapabilityWriterTest, TheReportedValueIsNotSentAgain) {
  Send("", tmBuffered, [](TKVTwainParams& p) { p.XResolution().SetCurrentValue(100); });
  EXPECT_EQ(Count("SET 1118"), 0);
}

// The resolution is changed as well, so an empty journal means the change was held back and not
// that there was nothing to send.
TEST_F(CapabilityWriterTest, CompatibilityModeSendsNothingAndUsesFiles) {
  const TGrec g = Send("", tmBuffered, [](TKVTwainParams& p) {
    p.SetCompatibilityMode(true);
    p.XResolution().SetCurrentValue(300);
  });
  EXPECT_TRUE(Sets().empty());
  EXPECT_EQ(g.TransferMode, tmFile);
}

// The capabilities in the loop go out though nothing was changed. 0x1007 is false and is left out
// until kvtcExplicitlySetCapabilities is on; then it is sent as type 0600 with the value 00000000.
TEST_F(CapabilityWriterTest, AlwaysSentCapabilitiesAndNoFalseBooleans) {
  Send("", tmBuffered);
  for (const char* cap : {"SET 111f", "SET 0100", "SET 1002", "SET 1010", "SET 100b"}) {
    EXPECT_EQ(Count(cap), 1) << cap;
  }
  EXPECT_EQ(Count("SET 1007"), 0);
  KVGlobalSettings().SetTwainCompatibilityOptions(
      {kvtcCropBufferedTransferImage, kvtcExplicitlySetCapabilities});
  Send("", tmBuffered);
  EXPECT_EQ(Count("SET 1007 5 060000000000"), 1);
}

// The script does offer 5, TWPT_CMYK, as a pixel type, and the writer still asks for 2, TWPT_RGB.
// It also stores that in params, so the request matches what was sent.
TEST_F(CapabilityWriterTest, ColourBeyondRgbIsAskedAsRgb) {
  Send("", tmBuffered, [](TKVTwainParams& p) { p.PixelType().SetCurrentValue(TWPT_CMYK); });
  EXPECT_EQ(Count("SET 0101 5 040002000000"), 1);
  EXPECT_EQ(params.Capabilities().fPixelType.CurrentValue(), TWPT_RGB);
}

// script is added after the common lines, and name must be unique, as it ends up in the test's
// name.
struct MechanismCase {
  const char* name;
  std::string script;
  TKVTransferMode requested;
  TKVTransferMode expected;
};

class TransferMechanismTest : public CapabilityWriterTest,
                              public ::testing::WithParamInterface<MechanismCase> {};

// The script's current pixel type is 1, so asking for RGB makes the writer send one in each case;
// the PixelTypeRefused case needs that request to happen.
TEST_P(TransferMechanismTest, BufferedFallsBackToNativeWhereTheSourceCannot) {
  const MechanismCase& c = GetParam();
  const TGrec g = Send(c.script, c.requested,
                       [](TKVTwainParams& p) { p.PixelType().SetCurrentValue(TWPT_RGB); });
  EXPECT_EQ(g.TransferMode, c.expected);
  if (c.requested == tmFile) {
    EXPECT_EQ(Count("SET 0103"), 0);
  }
}

// A set line tells how the source treats a request: keep leaves its value as it was, refuse
// rejects it. PlanarOnly and PlanarSwitched both report 1 for 0x1120, but only the second accepts
// a new value and so stays buffered.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferMechanismTest,
    ::testing::Values(
        MechanismCase{"MemoryOffered", "", tmBuffered, tmBuffered},
        MechanismCase{"NativeOnly", "get 0x0103 enum 4 0 0\n", tmBuffered, tmNative},
        MechanismCase{"MemoryNotTaken", "set 0x0103 keep\n", tmBuffered, tmNative},
        MechanismCase{"MemoryRefused", "set 0x0103 refuse\n", tmBuffered, tmNative},
        MechanismCase{"PlanarOnly", "get 0x1120 onevalue 4 1\nset 0x1120 refuse\n", tmBuffered,
                      tmNative},
        MechanismCase{"PlanarSwitched", "get 0x1120 onevalue 4 1\n", tmBuffered, tmBuffered},
        MechanismCase{"PixelTypeRefused", "set 0x0101 refuse\n", tmBuffered, tmNative},
        MechanismCase{"FileStays", "get 0x0103 enum 4 0 0\n", tmFile, tmFile},
        MechanismCase{"NativeStays", "", tmNative, tmNative}),
    [](const ::testing::TestParamInfo<MechanismCase>& param) { return param.param.name; });

// Both sources report flavour 1, vanilla. The first keeps it despite the request, so the writer
// sets BWToInvert; the second takes the requested flavour and needs no inversion.
TEST_F(CapabilityWriterTest, BlackAndWhiteIsInvertedWhileTheSourceStaysVanilla) {
  EXPECT_TRUE(Send("get 0x111f onevalue 4 1\nset 0x111f keep\n", tmBuffered).BWToInvert);
  EXPECT_FALSE(Send("get 0x111f onevalue 4 1\n", tmBuffered).BWToInvert);
}

// The source's layout is the same in both sends, so only the enabled frame explains the request.
// Each edge takes four bytes, Whole then Frac: 1, 2, 4 and 5 for left, top, right and bottom.
TEST_F(CapabilityWriterTest, FrameIsSentOnlyWhenEnabled) {
  Send("layout 0 0 8.5 11.69\n", tmBuffered);
  EXPECT_EQ(Count("LAYOUT SET"), 0);
  Send("layout 0 0 8.5 11.69\n", tmBuffered, [](TKVTwainParams& p) {
    p.SetAcquireFrameEnabled(true);
    p.SetAcquireFrameLeft(1);
    p.SetAcquireFrameTop(2);
    p.SetAcquireFrameRight(4);
    p.SetAcquireFrameBottom(5);
  });
  EXPECT_EQ(Count("LAYOUT SET 01000000020000000400000005000000000000000000000000000000"), 1);
}

TEST_F(CapabilityWriterTest, ExplicitFrameSendsTheWholeAreaWhenNoneIsEnabled) {
  KVGlobalSettings().SetTwainCompatibilityOptions(
      {kvtcCropBufferedTransferImage, kvtcExplicitAcquireFrame});
  Send("layout 0 0 8.5 11.69\n", tmBuffered);
  // 0, 0, 8.5 and 11.69 inches as TW_FIX32.
  EXPECT_EQ(Count("LAYOUT SET 0000000000000000080000800b00a4b0000000000000000000000000"), 1);
}

}  // namespace
}  // namespace korvel::test
