/*
 * Drives the capability writer against one simulated scanner and checks which requests reach it.
 * Send carries each test along one path: it writes a scanner profile, reads the capabilities, lets
 * the test alter them, opens the source, clears the journal and calls KVTW_SetCapabilities. The
 * tests then look at two results, the MSG_SET requests left in the journal and the record that
 * Send returns, whose transfer mode and inversion flag the writer may have changed. Compatibility
 * options are global, so the fixture puts them back after each test.
 */
#include "twain/capabilities/capability_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "scanner_fixture.h"
#include "twain/connection/global_settings.h"

namespace korvel::test {
namespace {

using namespace twain;

// A flatbed with a feeder, at 100 dpi of 100 and 300, in grey.
const char* const kScanner =
    "resolutions = 100, 300\nresolution = 100\npixel_type = gray\nfeeder = yes\n";

class CapabilityWriterTest : public ScannerTest {
 protected:
  // Some tests add kvtcExplicitlySetCapabilities or kvtcExplicitAcquireFrame to the global
  // options. Without this reset those would carry over to later tests and make them see requests
  // they count as absent.
  ~CapabilityWriterTest() override {
    KVGlobalSettings().SetTwainCompatibilityOptions({kvtcCropBufferedTransferImage});
  }

  // Reads the capabilities of the one scanner, made with the extra profile
  // lines, lets the test change the request, then sends it with the given
  // transfer mode; the journal holds only the sending. Returns the record the writer worked on.
  template <typename Change>
  TGrec Send(const std::string& extra, TKVTransferMode mode, Change change) {
    env.AddProfile("write.profile", std::string("product_name = Write Scan\n") + kScanner + extra);
    TKVTwainParams params(nullptr);
    // The read has to come before change: the first read replaces values set earlier, and the
    // writer decides what to send by what differs from the values read here.
    EXPECT_TRUE(params.GetFromScanner());
    change(params);
    OpenedSource source(params);
    EXPECT_TRUE(source.opened);
    // Opening the source makes requests of its own, so the journal is cleared after the opening
    // and just before the send. Moved up, the request counts in the tests would be too high.
    ClearJournal();
    source.g.TransferMode = mode;
    EXPECT_TRUE(KVTW_SetCapabilities(source.g));
    // params ends with this call, so the pixel type is copied out here for
    // ColourBeyondRgbIsAskedAsRgb, which needs the value as the writer left it.
    sentPixelType = params.Capabilities().fPixelType.CurrentValue();
    // The caller gets a copy, because source goes out of scope here. Tests read plain values from
    // it, such as TransferMode and BWToInvert, and make no further calls with it.
    return source.g;
  }
  TGrec Send(const std::string& extra, TKVTransferMode mode) {
    return Send(extra, mode, [](TKVTwainParams&) {});
  }

  // -1 until a Send has finished, so it can't be mistaken for a pixel type that was sent.
  int32_t sentPixelType = -1;
};

TEST_F(CapabilityWriterTest, OnlyTheChangedResolutionIsSent) {
  Send("", tmBuffered, [](TKVTwainParams& p) { p.XResolution().SetCurrentValue(300); });
  const std::vector<VscanRequest> sent = Sets(ICAP_XRESOLUTION);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Field("con"), "ONEVALUE");
  EXPECT_EQ(sent[0].Field("type"), "FIX32");
  EXPECT_EQ(sent[0].Field("value"), "300");
  EXPECT_TRUE(Sets(ICAP_YRESOLUTION).empty());
}

// Assigning a value isn't enough to cause a request: 100 is what the scanner already reports as
// current, so the list counts as unchanged.
TEST_F(CapabilityWriterTest, TheReportedValueIsNotSentAgain) {
  Send("", tmBuffered, [](TKVTwainParams& p) { p.XResolution().SetCurrentValue(100); });
  EXPECT_TRUE(Sets(ICAP_XRESOLUTION).empty());
}

// A changed resolution is put in the request on purpose, so that the empty journal shows
// compatibility mode suppressing a real change. The mode goes in as tmBuffered and comes back as
// tmFile.
TEST_F(CapabilityWriterTest, CompatibilityModeSendsNothingAndUsesFiles) {
  const TGrec g = Send("", tmBuffered, [](TKVTwainParams& p) {
    p.SetCompatibilityMode(true);
    p.XResolution().SetCurrentValue(300);
  });
  EXPECT_TRUE(Sets().empty());
  EXPECT_TRUE(Requests("DAT_IMAGELAYOUT", "MSG_SET").empty());
  EXPECT_EQ(g.TransferMode, tmFile);
}

// The five capabilities in the loop are sent even though the test changes nothing. CAP_AUTOFEED is
// false here and a false boolean is normally left out; with kvtcExplicitlySetCapabilities the same
// request sends it as BOOL 0.
TEST_F(CapabilityWriterTest, AlwaysSentCapabilitiesAndNoFalseBooleans) {
  Send("", tmBuffered);
  for (uint16_t cap :
       {ICAP_PIXELFLAVOR, ICAP_COMPRESSION, CAP_FEEDERENABLED, CAP_AUTOSCAN, CAP_INDICATORS}) {
    EXPECT_EQ(Sets(cap).size(), 1u) << CapText(cap);
  }
  EXPECT_TRUE(Sets(CAP_AUTOFEED).empty());
  KVGlobalSettings().SetTwainCompatibilityOptions(
      {kvtcCropBufferedTransferImage, kvtcExplicitlySetCapabilities});
  Send("", tmBuffered);
  const std::vector<VscanRequest> autoFeed = Sets(CAP_AUTOFEED);
  ASSERT_EQ(autoFeed.size(), 1u);
  EXPECT_EQ(autoFeed[0].Field("type"), "BOOL");
  EXPECT_EQ(autoFeed[0].Field("value"), "0");
}

// The writer also puts the substitute into the request's own list, so after the send the pixel
// type reads TWPT_RGB and no longer TWPT_CMYK.
TEST_F(CapabilityWriterTest, ColourBeyondRgbIsAskedAsRgb) {
  Send("", tmBuffered, [](TKVTwainParams& p) { p.PixelType().SetCurrentValue(TWPT_CMYK); });
  const std::vector<VscanRequest> sent = Sets(ICAP_PIXELTYPE);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Field("value"), std::to_string(TWPT_RGB));
  EXPECT_EQ(sentPixelType, TWPT_RGB);
}

// name becomes the suffix of the generated test name, so it must be unique and made of letters and
// digits. profile holds the extra scanner lines, and expected is the transfer mode after the send.
struct MechanismCase {
  const char* name;
  std::string profile;
  TKVTransferMode requested;
  TKVTransferMode expected;
};

class TransferMechanismTest : public CapabilityWriterTest,
                              public ::testing::WithParamInterface<MechanismCase> {};

// The scanner starts in grey and each case asks for RGB, so a pixel type has to be sent.
// PixelTypeRefused depends on this: its scanner offers only bw and gray, and the buffered request
// ends as tmNative.
TEST_P(TransferMechanismTest, BufferedFallsBackToNativeWhereTheSourceCannot) {
  const MechanismCase& c = GetParam();
  const TGrec g = Send(c.profile, c.requested,
                       [](TKVTwainParams& p) { p.PixelType().SetCurrentValue(TWPT_RGB); });
  EXPECT_EQ(g.TransferMode, c.expected);
  // Only a buffered request negotiates the mechanism; for file and native modes the writer must
  // leave ICAP_XFERMECH alone.
  if (c.requested != tmBuffered) {
    EXPECT_TRUE(Sets(ICAP_XFERMECH).empty());
  }
}

// MemoryNotTaken and MemoryRefused reach tmNative by different ways: one source ignores the set,
// the other refuses it. The two planar cases differ in whether the source can leave planar: if it
// can, buffered transfer stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferMechanismTest,
    ::testing::Values(
        MechanismCase{"MemoryOffered", "", tmBuffered, tmBuffered},
        MechanismCase{"NativeOnly", "transfers = native\n", tmBuffered, tmNative},
        MechanismCase{"MemoryNotTaken", "ignore_set = ICAP_XFERMECH\n", tmBuffered, tmNative},
        MechanismCase{"MemoryRefused", "refuse_set = ICAP_XFERMECH\n", tmBuffered, tmNative},
        MechanismCase{"PlanarOnly", "planar_only = yes\n", tmBuffered, tmNative},
        MechanismCase{"PlanarSwitched", "planar_chunky = planar\n", tmBuffered, tmBuffered},
        MechanismCase{"PixelTypeRefused", "pixel_types = bw, gray\n", tmBuffered, tmNative},
        MechanismCase{"FileStays", "transfers = native, file\n", tmFile, tmFile},
        MechanismCase{"NativeStays", "", tmNative, tmNative}),
    [](const ::testing::TestParamInfo<MechanismCase>& param) { return param.param.name; });

TEST_F(CapabilityWriterTest, MemoryIsAskedForAndCheckedWhenOffered) {
  Send("", tmBuffered);
  const std::vector<VscanRequest> sent = Sets(ICAP_XFERMECH);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Field("value"), std::to_string(TWSX_MEMORY));
  // The exact count ties this test to the writer's sequence, so adding or dropping a read of
  // ICAP_XFERMECH there means changing the 3 here.
  EXPECT_EQ(Requests("DAT_CAPABILITY", "MSG_GET", ICAP_XFERMECH).size(), 3u)
      << "asked before the choice, by the send, and after it";
}

struct FlavourCase {
  const char* profile;
  bool inverted;
};

// Chocolate is requested in each case, and the flag depends on the flavour the source has
// afterwards. Ignoring the request isn't enough for inversion: with ignore_set the flag stays
// false, while a vanilla_only source sets it.
TEST_F(CapabilityWriterTest, BlackAndWhiteIsInvertedWhileTheSourceStaysVanilla) {
  const FlavourCase cases[] = {
      {"vanilla_only = yes\n", true}, {"ignore_set = ICAP_PIXELFLAVOR\n", false}, {"", false}};
  for (const FlavourCase& c : cases) {
    EXPECT_EQ(Send(c.profile, tmBuffered).BWToInvert, c.inverted) << c.profile;
    const std::vector<VscanRequest> sent = Sets(ICAP_PIXELFLAVOR);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Field("value"), std::to_string(TWPF_CHOCOLATE));
  }
}

// The first send shows that no layout goes out by default. The second sets four different edges,
// so a swapped pair would show in the expected order of left, top, right, bottom: 1,2,4,5.
TEST_F(CapabilityWriterTest, FrameIsSentOnlyWhenEnabled) {
  Send("", tmBuffered);
  EXPECT_TRUE(Requests("DAT_IMAGELAYOUT", "MSG_SET").empty());
  Send("", tmBuffered, [](TKVTwainParams& p) {
    p.SetAcquireFrameEnabled(true);
    p.SetAcquireFrameLeft(1);
    p.SetAcquireFrameTop(2);
    p.SetAcquireFrameRight(4);
    p.SetAcquireFrameBottom(5);
  });
  const std::vector<VscanRequest> frames = Requests("DAT_IMAGELAYOUT", "MSG_SET");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Field("frame"), "1,2,4,5");
}

// No frame is enabled in the request, so the option alone causes the layout request, and its right
// and bottom edges are the full 8.5 by 11.69 area.
TEST_F(CapabilityWriterTest, ExplicitFrameSendsTheWholeAreaWhenNoneIsEnabled) {
  KVGlobalSettings().SetTwainCompatibilityOptions(
      {kvtcCropBufferedTransferImage, kvtcExplicitAcquireFrame});
  Send("", tmBuffered);
  const std::vector<VscanRequest> frames = Requests("DAT_IMAGELAYOUT", "MSG_SET");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Field("frame"), "0,0,8.5,11.69");
}

}  // namespace
}  // namespace korvel::test
