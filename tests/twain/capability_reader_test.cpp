/*
 * Checks how TKVTwainParams reads a scanner's capabilities and caches them. A getter, or a change
 * of the selected source, causes a read when the cache isn't valid; later getters use the cache.
 * The tests script the source's answers, go through the public getters, and use the journal to
 * count openings and to check the order of requests. They also cover reads refused while another
 * TWAIN operation runs, fallback values for a source that answers nothing, and the text listing of
 * IterateParams. The inside-TWAIN flag and the compatibility options are global and have to be put
 * back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/string_list.h"
#include "script_fixture.h"
#include "twain/global_settings.h"

namespace korvel::test {
namespace {

using namespace twain;

class CapabilityReaderTest : public ScriptedSourceTest {
 protected:
  // Undoes the explicit frame option that one test sets, since the settings outlive the fixture.
  ~CapabilityReaderTest() override {
    KVGlobalSettings().SetTwainCompatibilityOptions({kvtcCropBufferedTransferImage});
  }
  // Index of the first journal line that starts with prefix; -1 when none.
  int IndexOf(const std::string& prefix) const {
    const std::vector<std::string> lines = Journal();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  }
};

// In the enum lines the 1 is the current index, so the current resolution is the second item, 300.
const char* const kTwoScanners =
    "name Alpha Scan 220\nname Alpha Scan\n"
    "get 0x1118 enum 7 1 100f 300f 600f\nget 0x1119 enum 7 1 100f 300f 600f\n";

// The first getter opens the source and the second one finds the cache filled. Selecting another
// source reads at once: the second OPENDS is already in the journal before the next getter runs,
// and that getter adds none.
TEST_F(CapabilityReaderTest, ReadsOnceUntilTheSelectionChanges) {
  WriteScript(kTwoScanners);
  TKVTwainParams params(nullptr);
  EXPECT_EQ(params.XResolution().CurrentValue(), 300);
  EXPECT_EQ(params.XResolution().Count(), 3);
  EXPECT_EQ(Count("OPENDS"), 1);
  params.SetSelectedSource(1);
  EXPECT_EQ(Count("OPENDS Alpha Scan"), 2);
  params.XResolution();
  EXPECT_EQ(Count("OPENDS"), 2);
}

// The refused read still marks the cache valid, so it isn't tried again once the flag is cleared,
// and the journal shows no opening at all.
TEST_F(CapabilityReaderTest, ReadInsideAnotherOperationReadsNothingButCounts) {
  WriteScript(kTwoScanners);
  TKVTwainParams params(nullptr);
  KVGlobalSettings().SetIsInsideTwain(true);
  EXPECT_EQ(params.XResolution().Count(), 0);
  KVGlobalSettings().SetIsInsideTwain(false);
  EXPECT_TRUE(params.CapabilitiesValid());
  EXPECT_EQ(Count("OPENDS"), 0);
}

// A source that opens but answers no capability is still a successful read. Most lists stay empty,
// but both scalings get the single item 1.0 and the orientation the single item 0, so a caller
// finds an entry there.
TEST_F(CapabilityReaderTest, SilentSourceGivesTheFallbacks) {
  WriteScript("name Mute Scan\n");
  TKVTwainParams params(nullptr);
  EXPECT_TRUE(params.GetFromScanner());
  for (TKVDoubleList* list : {&params.XResolution(), &params.YResolution(), &params.Contrast(),
                              &params.Brightness(), &params.Threshold(), &params.Rotation()}) {
    EXPECT_EQ(list->Count(), 0);
  }
  for (TKVIntegerList* list :
       {&params.PixelType(), &params.BitDepth(), &params.StandardSize(), &params.AutoSize()}) {
    EXPECT_EQ(list->Count(), 0);
  }
  ASSERT_EQ(params.XScaling().Count(), 1);
  EXPECT_EQ(params.XScaling().Items(0), 1.0);
  ASSERT_EQ(params.YScaling().Count(), 1);
  EXPECT_EQ(params.YScaling().Items(0), 1.0);
  ASSERT_EQ(params.Orientation().Count(), 1);
  EXPECT_EQ(params.Orientation().Items(0), 0);
  EXPECT_EQ(params.Gamma(), 2.2);
  EXPECT_EQ(params.Highlight(), -1.0);
  EXPECT_EQ(params.Shadow(), -1.0);
  EXPECT_EQ(params.AcceptedImages(), -2);
  EXPECT_EQ(params.AutoDiscardBlankPages(), -2);
  EXPECT_EQ(params.Filter(), kvtwUndefined);
  EXPECT_TRUE(params.ProgressIndicators());
  EXPECT_FALSE(params.DuplexSupported());
}

// The units line has current index 1 of items 0 and 1, so the source starts in unit 1,
// centimetres; the expected SET carries 0, inches. It must come before the resolution is read, as
// the values that follow depend on the unit.
TEST_F(CapabilityReaderTest, SourceInCentimetresIsSwitchedToInchesFirst) {
  WriteScript(
      "name Metric Scan\nget 0x0102 enum 4 1 0 1\nget 0x1118 onevalue 7 -1f\n"
      "get 0x1111 onevalue 7 21.59f\nget 0x1106 onevalue 4 2\nget 0x1012 onevalue 4 1\n");
  TKVTwainParams params(nullptr);
  EXPECT_TRUE(params.GetFromScanner());
  const int inches = IndexOf("SET 0102 5 040000000000");
  // IndexOf gives -1 when nothing matches, and -1 would pass the order check below, so the request
  // must be found first.
  ASSERT_GE(inches, 0);
  EXPECT_LT(inches, IndexOf("GET 1118"));
  // Exactly one SET of the units isn't an enumeration, whether or not the list of units is sent as
  // well.
  EXPECT_EQ(Count("SET 0102"), Count("SET 0102 4") + 1);
  // A single negative resolution is the usual one.
  ASSERT_EQ(params.XResolution().Count(), 1);
  EXPECT_EQ(params.XResolution().Items(0), 300);
  EXPECT_EQ(params.XResolution().CurrentValue(), 300);
  // The width is kept as the source gives it, without conversion; the tolerance is one FIX32 step.
  EXPECT_NEAR(params.PhysicalWidth(), 21.59, 1.0 / 65536);
  EXPECT_EQ(params.Filter(), kvtwBlue);
  EXPECT_TRUE(params.DuplexSupported());
}

// Filling a list during a read changes it, so the flags must be cleared afterwards, also for lists
// that got fallback items such as scaling. Otherwise Update would send back values the user never
// touched. After Update the resolution set by the caller still counts as changed, and its single
// value was sent once.
TEST_F(CapabilityReaderTest, ReadingClearsChangeFlagsAndUpdateKeepsTheSentOnes) {
  WriteScript(kTwoScanners);
  TKVTwainParams params(nullptr);
  ASSERT_TRUE(params.GetFromScanner());
  EXPECT_TRUE(params.XResolution().Changed().Empty());
  EXPECT_TRUE(params.YResolution().Changed().Empty());
  EXPECT_TRUE(params.XScaling().Changed().Empty());
  EXPECT_TRUE(params.Orientation().Changed().Empty());
  params.XResolution().SetCurrentValue(600);
  params.Update();
  EXPECT_EQ(params.XResolution().Changed(), TKVListChanges{kvlCurrentValue});
  EXPECT_TRUE(params.YResolution().Changed().Empty());
  EXPECT_TRUE(params.XScaling().Changed().Empty());
  EXPECT_EQ(Count("SET 1118 5"), 1);
}

// The two GET requests are those for the two resolutions. Leaving compatibility mode neither
// rereads the source nor resets file transfer, as the count of 2 is taken after the later getters.
TEST_F(CapabilityReaderTest, CompatibilityModeReadsOnlyResolutionsAndKeepsFileTransfer) {
  WriteScript(kTwoScanners);
  TKVTwainParams params(nullptr);
  params.SetCompatibilityMode(true);
  EXPECT_TRUE(params.GetFromScanner());
  params.SetCompatibilityMode(false);
  EXPECT_TRUE(params.FileTransfer());
  EXPECT_EQ(params.XResolution().Count(), 3);
  EXPECT_EQ(Count("GET"), 2);
}

// With this option the enabled state is derived from the source's layout. 0, 0, 8.5, 11.69 equals
// the physical size, so no frame counts as set; 1, 1, 5, 5 differs and does.
TEST_F(CapabilityReaderTest, ExplicitFrameCountsAsEnabledOnlyWhenItIsNotTheWholeArea) {
  KVGlobalSettings().SetTwainCompatibilityOptions(
      {kvtcCropBufferedTransferImage, kvtcExplicitAcquireFrame});
  const std::string flatbed =
      "name Frame Scan\nget 0x1111 onevalue 7 8.5f\nget 0x1112 onevalue 7 11.69f\n";
  WriteScript(flatbed + "layout 0 0 8.5 11.69\n");
  {
    // Each script needs its own params, because an object keeps what it read first.
    TKVTwainParams params(nullptr);
    EXPECT_FALSE(params.AcquireFrameEnabled());
    EXPECT_EQ(params.AcquireFrameRight(), 8.5);
  }
  WriteScript(flatbed + "layout 1 1 5 5\n");
  TKVTwainParams params(nullptr);
  EXPECT_TRUE(params.AcquireFrameEnabled());
  EXPECT_EQ(params.AcquireFrameLeft(), 1);
  EXPECT_EQ(params.AcquireFrameBottom(), 5);
}

// The setters don't trigger a read, so the first getter does, and the source's right edge of 2
// overwrites the 7. Callers have to read before they set a frame.
TEST_F(CapabilityReaderTest, FrameSetBeforeTheFirstReadIsReplacedByTheSources) {
  WriteScript("name Frame Scan\nlayout 0.5 0.5 2 3\n");
  TKVTwainParams params(nullptr);
  params.SetAcquireFrameEnabled(true);
  params.SetAcquireFrameRight(7);
  EXPECT_EQ(params.AcquireFrameRight(), 2);
}

// The listing shows capabilities by name and falls back to hexadecimal for unknown codes: 0x1118
// becomes Icap_XResolution and 0x8001 becomes $8001. Cap_XferCount has no get line and still gets
// a line, marked Unavailable.
TEST_F(CapabilityReaderTest, ListingWritesALineForEachTableRowThatAnswers) {
  WriteScript(
      "name List Scan\nget 0x1118 enum 7 1 100f 300f\nget 0x1010 onevalue 6 1\n"
      "get 0x1005 array 4 0x1118 0x8001\nget 0x1000 raw 5 9 0 0x4b 0x56 0\n"
      "get 0x1114 onevalue 8 0\n");
  TKVTwainParams params(nullptr);
  TStringList dest;
  dest.Add("old");
  EXPECT_TRUE(params.IterateParams(&dest, false, 0));
  EXPECT_GT(dest.Count(), 160);
  EXPECT_LE(dest.Count(), 165);
  // Back at zero, so each begin of a batch update on the list was matched by an end.
  EXPECT_EQ(dest.UpdateCount(), 0);
  std::vector<std::string> lines;
  for (int32_t i = 0; i < dest.Count(); ++i) lines.push_back(dest.Strings(i));
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_EQ(lines.front(), "Cap_XferCount: Unavailable");
  EXPECT_TRUE(has("Cap_AutoScan: True"));
  EXPECT_TRUE(has("Cap_SupportedCaps: Icap_XResolution, $8001"));
  EXPECT_TRUE(has("Cap_Author: KV"));
  EXPECT_FALSE(has("Icap_Frames: Unavailable"));  // frames are not listed
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("Icap_XResolution: 300", 0) == 0;
  }));

  // True as the second argument drops the unavailable entries. The script answers five
  // capabilities and frames are left out, which gives 4. The old content is replaced, not added
  // to.
  EXPECT_TRUE(params.IterateParams(&dest, true, 0));
  EXPECT_EQ(dest.Count(), 4);
  // A nonzero third argument limits the listing to that capability. Without an answer the result
  // is false, but the list still gets its one line.
  EXPECT_FALSE(params.IterateParams(&dest, false, ICAP_YRESOLUTION));
  ASSERT_EQ(dest.Count(), 1);
  EXPECT_EQ(dest.Strings(0), "Unavailable");
  EXPECT_FALSE(params.IterateParams(nullptr, false, 0));
}

// Support isn't taken from the cache: each of the three calls opens the source again, including
// the one for capability 0.
TEST_F(CapabilityReaderTest, SupportTestAsksTheSource) {
  WriteScript("name List Scan\nget 0x1118 onevalue 7 300f\n");
  TKVTwainParams params(nullptr);
  EXPECT_TRUE(params.IsCapabilitySupported(ICAP_XRESOLUTION));
  EXPECT_FALSE(params.IsCapabilitySupported(ICAP_YRESOLUTION));
  EXPECT_FALSE(params.IsCapabilitySupported(0));
  EXPECT_EQ(Count("OPENDS"), 3);
}

// The list is cleared before the refusal, so a caller never sees stale lines after a false result.
TEST_F(CapabilityReaderTest, ListingInsideAnotherOperationLeavesTheListEmpty) {
  WriteScript("name List Scan\nget 0x1118 onevalue 7 300f\n");
  TKVTwainParams params(nullptr);
  TStringList dest;
  dest.Add("old");
  KVGlobalSettings().SetIsInsideTwain(true);
  EXPECT_FALSE(params.IterateParams(&dest, false, 0));
  KVGlobalSettings().SetIsInsideTwain(false);
  EXPECT_EQ(dest.Count(), 0);
}

TEST_F(CapabilityReaderTest, SourceThatCannotBeOpenedLeavesTheCacheAndMarksItRead) {
  WriteScript("");
  TKVTwainParams params(nullptr);
  // Selecting a source reads it at once. That read fails here but still marks the cache valid, so
  // getters don't retry; the explicit GetFromScanner below does try again and reports false. Gamma
  // keeps its default of 2.2.
  params.SetSelectedSource(3);
  EXPECT_TRUE(params.CapabilitiesValid());
  EXPECT_FALSE(params.GetFromScanner());
  EXPECT_EQ(params.Gamma(), 2.2);
  EXPECT_NE(params.LastError, 0);
}

}  // namespace
}  // namespace korvel::test
