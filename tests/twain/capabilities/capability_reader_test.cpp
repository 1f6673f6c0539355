/*
 * Checks how TKVTwainParams fills its cached capability values from a source and when it asks
 * again. Scanners are described by profile text, a parameters object is created, and an accessor
 * or GetFromScanner starts the read; the tests then compare the cached values with the requests in
 * the journal. They also cover sending changes back through Update and listing capabilities as
 * text through IterateParams. The inside-TWAIN flag and the compatibility options are global
 * settings shared between tests, so whatever changes them has to put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/string_list.h"
#include "scanner_fixture.h"
#include "twain/connection/global_settings.h"

namespace korvel::test {
namespace {

using namespace twain;

// A one-value FIX32 of -1: a driver's "no resolution".
const char* const kNegativeResolution = "ICAP_XRESOLUTION ONEVALUE 0700ffff0000";

class CapabilityReaderTest : public ScannerTest {
 protected:
  // The compatibility options outlive a single test, so they are reset here even when a test stops
  // early at a failed assertion.
  ~CapabilityReaderTest() override {
    KVGlobalSettings().SetTwainCompatibilityOptions({kvtcCropBufferedTransferImage});
  }
  // The two differ in name and current resolution, 300 against 600, so a value read shows which
  // source it came from. The first one added is the one selected at the start.
  void AddTwoScanners() {
    AddScanner("Alpha Scan 220", "resolutions = 100, 300, 600\nresolution = 300\n");
    AddScanner("Alpha Scan", "resolutions = 100, 300, 600\nresolution = 600\n");
  }
  // Index of the first request that matches; -1 when none.
  int IndexOf(bool (*match)(const VscanRequest&)) const {
    // The journal is copied once because begin, end and the found position must belong to the same
    // vector. The match is a plain function pointer, so callers can pass lambdas without captures
    // only.
    const std::vector<VscanRequest> journal = Journal();
    const auto found = std::find_if(journal.begin(), journal.end(), match);
    return found == journal.end() ? -1 : static_cast<int>(found - journal.begin());
  }
};

// The pointers refer to lists inside p and are good only as long as p lives. Fetching them goes
// through the accessors, which can start the first read, so callers that care about request order
// should read beforehand.
std::vector<TKVDoubleList*> DoubleLists(TKVTwainParams& p) {
  return {&p.XResolution(), &p.YResolution(), &p.XScaling(),  &p.YScaling(),
          &p.Contrast(),    &p.Brightness(),  &p.Threshold(), &p.Rotation()};
}
std::vector<TKVIntegerList*> IntegerLists(TKVTwainParams& p) {
  return {&p.PixelType(), &p.BitDepth(), &p.Orientation(), &p.StandardSize(), &p.AutoSize()};
}

TEST_F(CapabilityReaderTest, ReadsOnceUntilTheSelectionChanges) {
  AddTwoScanners();
  TKVTwainParams params(nullptr);
  EXPECT_EQ(params.XResolution().CurrentValue(), 300);
  EXPECT_EQ(params.XResolution().Count(), 3);
  EXPECT_EQ(Opened(), 1);
  params.SetSelectedSource(1);
  EXPECT_EQ(Opened("Alpha Scan"), 1);
  EXPECT_EQ(params.XResolution().CurrentValue(), 600);
  // One opening per selection: the accessors above share the first, and changing the source adds
  // one, which makes two.
  EXPECT_EQ(Opened(), 2);
}

TEST_F(CapabilityReaderTest, ReadInsideAnotherOperationReadsNothingButCounts) {
  AddTwoScanners();
  TKVTwainParams params(nullptr);
  // Stands in for a TWAIN operation already under way, during which a read must not start a second
  // session.
  KVGlobalSettings().SetIsInsideTwain(true);
  EXPECT_EQ(params.XResolution().Count(), 0);
  KVGlobalSettings().SetIsInsideTwain(false);
  // The skipped read still marks the cache as read, so a true here does not prove that the source
  // has answered anything.
  EXPECT_TRUE(params.CapabilitiesValid());
  EXPECT_TRUE(Journal().empty());
}

TEST_F(CapabilityReaderTest, SilentSourceGivesTheFallbacks) {
  AddScanner("Mute Scan", "refuse_capabilities = all\n");
  TKVTwainParams params(nullptr);
  // Success means the source could be opened and asked; it stays true although each capability is
  // refused.
  EXPECT_TRUE(params.GetFromScanner());
  for (TKVDoubleList* list : {&params.XResolution(), &params.YResolution(), &params.Contrast(),
                              &params.Brightness(), &params.Threshold(), &params.Rotation()}) {
    EXPECT_EQ(list->Count(), 0);
  }
  for (TKVIntegerList* list :
       {&params.PixelType(), &params.BitDepth(), &params.StandardSize(), &params.AutoSize()}) {
    EXPECT_EQ(list->Count(), 0);
  }
  // Scaling and orientation are not left empty like the lists above: they get one neutral item,
  // 1.0 and 0, so code that takes the first item still works.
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
  const std::vector<VscanRequest> asked = Requests("DAT_CAPABILITY", "MSG_GET");
  // Without this the loop below would pass on an empty journal and prove nothing.
  ASSERT_FALSE(asked.empty());
  for (const VscanRequest& r : asked) EXPECT_EQ(r.rc, "TWRC_FAILURE") << r.Field("cap");
}

TEST_F(CapabilityReaderTest, SourceInCentimetresIsSwitchedToInchesFirst) {
  AddScanner("Metric Scan", std::string("unit = centimeters\nduplex = 1pass\nraw_answers = ") +
                                kNegativeResolution + ", ICAP_FILTER ONEVALUE 040002000000\n");
  TKVTwainParams params(nullptr);
  EXPECT_TRUE(params.GetFromScanner());
  // The list read, then the one value of inches.
  const std::vector<VscanRequest> units = Sets(ICAP_UNITS);
  // Exactly two sets are expected, which also guarantees that the search below finds one and does
  // not return -1.
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].Field("con"), "ENUMERATION");
  EXPECT_EQ(units[1].Field("con"), "ONEVALUE");
  EXPECT_EQ(units[1].Field("value"), "0");
  EXPECT_EQ(units[1].rc, "TWRC_SUCCESS");
  const int inches = IndexOf([](const VscanRequest& r) {
    return r.Is("DAT_CAPABILITY", "MSG_SET") && r.Field("cap") == CapText(ICAP_UNITS);
  });
  const int otherRead = IndexOf([](const VscanRequest& r) {
    return r.Is("DAT_CAPABILITY", "MSG_GET") && r.Field("cap") != CapText(ICAP_UNITS);
  });
  ASSERT_GE(otherRead, 0);
  // The order matters because a length read before the switch would come back in centimetres and
  // be stored as if it were inches.
  EXPECT_LT(inches, otherRead);
  // The whole glass, 8.5 inches wide, read back in inches.
  EXPECT_EQ(params.PhysicalWidth(), 8.5);
  // A single negative resolution is the usual one.
  ASSERT_EQ(params.XResolution().Count(), 1);
  EXPECT_EQ(params.XResolution().Items(0), 300);
  EXPECT_EQ(params.XResolution().CurrentValue(), 300);
  EXPECT_EQ(params.Filter(), kvtwBlue);
  EXPECT_TRUE(params.DuplexSupported());
}

TEST_F(CapabilityReaderTest, ReadingClearsChangeFlagsAndUpdateKeepsTheSentOnes) {
  AddTwoScanners();
  TKVTwainParams params(nullptr);
  ASSERT_TRUE(params.GetFromScanner());
  for (TKVDoubleList* list : DoubleLists(params)) EXPECT_TRUE(list->Changed().Empty());
  for (TKVIntegerList* list : IntegerLists(params)) EXPECT_TRUE(list->Changed().Empty());
  // One list gets a new current value and another a new range, so the checks below can tell the
  // two kinds of change apart.
  params.XResolution().SetCurrentValue(600);
  params.Brightness().SetRangeMin(-500);
  ClearJournal();
  params.Update();
  // Sending does not clear the flag: after Update the list still says what was changed. A read
  // from the scanner is what clears it.
  EXPECT_EQ(params.XResolution().Changed(), TKVListChanges{kvlCurrentValue});
  EXPECT_EQ(params.Brightness().Changed(), TKVListChanges{kvlRange});
  for (TKVDoubleList* list : DoubleLists(params)) {
    // Compared by address, since the two changed lists are the same objects the helper returns.
    if (list != &params.XResolution() && list != &params.Brightness()) {
      EXPECT_TRUE(list->Changed().Empty());
    }
  }
  for (TKVIntegerList* list : IntegerLists(params)) EXPECT_TRUE(list->Changed().Empty());
  const std::vector<VscanRequest> sent = Sets(ICAP_XRESOLUTION);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Field("value"), "600");
  EXPECT_EQ(Sets(ICAP_BRIGHTNESS).size(), 1u);
}

TEST_F(CapabilityReaderTest, CompatibilityModeReadsOnlyResolutionsAndKeepsFileTransfer) {
  AddTwoScanners();
  TKVTwainParams params(nullptr);
  params.SetCompatibilityMode(true);
  EXPECT_TRUE(params.GetFromScanner());
  params.SetCompatibilityMode(false);
  // File transfer stays on because the short read never asks the source about it.
  EXPECT_TRUE(params.FileTransfer());
  EXPECT_EQ(params.XResolution().Count(), 3);
  const std::vector<VscanRequest> asked = Requests("DAT_CAPABILITY", "MSG_GET");
  // Two reads and no set: this mode also leaves out the switch to inches that a full read makes
  // first.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].Field("cap"), CapText(ICAP_XRESOLUTION));
  EXPECT_EQ(asked[1].Field("cap"), CapText(ICAP_YRESOLUTION));
  EXPECT_TRUE(Sets().empty());
}

TEST_F(CapabilityReaderTest, ExplicitFrameCountsAsEnabledOnlyWhenItIsNotTheWholeArea) {
  // Replaces the whole option set, so the crop option has to be named again to stay on. The
  // fixture's destructor restores the usual set.
  KVGlobalSettings().SetTwainCompatibilityOptions(
      {kvtcCropBufferedTransferImage, kvtcExplicitAcquireFrame});
  AddScanner("Whole Scan");
  AddScanner("Framed Scan", "frame = 1, 1, 5, 5\n");
  TKVTwainParams params(nullptr);
  // The frame equals the full 8.5 inch area, so it does not count as a choice. The second
  // scanner's 1, 1, 5, 5 is smaller and does.
  EXPECT_FALSE(params.AcquireFrameEnabled());
  EXPECT_EQ(params.AcquireFrameRight(), 8.5);
  params.SetSelectedSource(1);
  EXPECT_TRUE(params.AcquireFrameEnabled());
  EXPECT_EQ(params.AcquireFrameLeft(), 1);
  EXPECT_EQ(params.AcquireFrameBottom(), 5);
}

TEST_F(CapabilityReaderTest, FrameSetBeforeTheFirstReadIsReplacedByTheSources) {
  AddScanner("Frame Scan", "frame = 0.5, 0.5, 2, 3\n");
  TKVTwainParams params(nullptr);
  params.SetAcquireFrameEnabled(true);
  // The setter only stores the 7. The accessor below then triggers the first read, which
  // overwrites it with the source's 2, so a frame meant to last has to be set after the
  // capabilities were read.
  params.SetAcquireFrameRight(7);
  EXPECT_EQ(params.AcquireFrameRight(), 2);
}

TEST_F(CapabilityReaderTest, ListingWritesALineForEachTableRowThatAnswers) {
  // Supported: X resolution and a code the table does not name; an author;
  // a frame, which is not listed.
  AddScanner("List Scan",
             "resolutions = 100, 300\nresolution = 300\nrefuse_capabilities = ICAP_YRESOLUTION\n"
             "raw_answers = CAP_SUPPORTEDCAPS ARRAY 04000200000018110180, "
             "CAP_AUTHOR ONEVALUE 09004b5600, ICAP_FRAMES ONEVALUE 080000000000\n");
  TKVTwainParams params(nullptr);
  TStringList dest;
  // An old entry shows that the listing replaces the contents and does not append to them.
  dest.Add("old");
  EXPECT_TRUE(params.IterateParams(&dest, false, 0));
  EXPECT_GT(dest.Count(), 160);
  EXPECT_LE(dest.Count(), 165);
  // Back at 0, the begin and end of the list's update are balanced; otherwise the list would stay
  // locked for its owner.
  EXPECT_EQ(dest.UpdateCount(), 0);
  std::vector<std::string> lines;
  for (int32_t i = 0; i < dest.Count(); ++i) lines.push_back(dest.Strings(i));
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(lines.front().rfind("Cap_XferCount: ", 0), 0u);
  EXPECT_TRUE(has("Cap_AutoScan: False"));
  EXPECT_TRUE(has("Cap_Indicators: True"));
  // A code found in the name table is written by name, any other in hexadecimal after a dollar
  // sign.
  EXPECT_TRUE(has("Cap_SupportedCaps: Icap_XResolution, $8001"));
  EXPECT_TRUE(has("Cap_Author: KV"));
  EXPECT_TRUE(has("Icap_YResolution: Unavailable"));
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("Icap_Frames:", 0) == 0;
  }));
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("Icap_XResolution: 300", 0) == 0;
  }));
  // Counts the lines that carry a value, to be compared with the filtered listing that follows.
  const auto answered = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find(": Unavailable") == std::string::npos;
  });

  // With the second argument true, capabilities that do not answer are left out, so the count must
  // equal the answered lines of the full listing.
  EXPECT_TRUE(params.IterateParams(&dest, true, 0));
  EXPECT_EQ(dest.Count(), answered);
  // A code other than 0 limits the listing to that capability. The line then holds the bare result
  // without the name in front, and the return value tells whether it answered.
  EXPECT_FALSE(params.IterateParams(&dest, false, ICAP_YRESOLUTION));
  ASSERT_EQ(dest.Count(), 1);
  EXPECT_EQ(dest.Strings(0), "Unavailable");
  EXPECT_FALSE(params.IterateParams(nullptr, false, 0));
}

TEST_F(CapabilityReaderTest, SupportTestAsksTheSource) {
  AddScanner("List Scan", "refuse_capabilities = ICAP_YRESOLUTION\n");
  TKVTwainParams params(nullptr);
  EXPECT_TRUE(params.IsCapabilitySupported(ICAP_XRESOLUTION));
  EXPECT_FALSE(params.IsCapabilitySupported(ICAP_YRESOLUTION));
  EXPECT_FALSE(params.IsCapabilitySupported(0));
  // The support test does not use the cache: the three calls open the source three times, the one
  // for code 0 included.
  EXPECT_EQ(Opened(), 3);
}

TEST_F(CapabilityReaderTest, ListingInsideAnotherOperationLeavesTheListEmpty) {
  AddScanner("List Scan");
  TKVTwainParams params(nullptr);
  TStringList dest;
  dest.Add("old");
  KVGlobalSettings().SetIsInsideTwain(true);
  EXPECT_FALSE(params.IterateParams(&dest, false, 0));
  KVGlobalSettings().SetIsInsideTwain(false);
  // The old entry is gone although the call was refused, so callers cannot count on their list
  // surviving a false result.
  EXPECT_EQ(dest.Count(), 0);
}

TEST_F(CapabilityReaderTest, SourceThatCannotBeOpenedLeavesTheCacheAndMarksItRead) {
  AddScanner("Broken Scan", "fail_open = yes\n");
  TKVTwainParams params(nullptr);
  // Starts the first read, which fails at opening, and so returns the default gamma of 2.2.
  EXPECT_EQ(params.Gamma(), 2.2);
  // Marked as read despite the failure, so later accessors do not try to open the broken source
  // again and again.
  EXPECT_TRUE(params.CapabilitiesValid());
  // An explicit request does try again, and it is the call that reports the failure, through its
  // result and LastError.
  EXPECT_FALSE(params.GetFromScanner());
  EXPECT_NE(params.LastError, 0);
  EXPECT_TRUE(Requests("DAT_CAPABILITY", "MSG_GET").empty());
}

}  // namespace
}  // namespace korvel::test
