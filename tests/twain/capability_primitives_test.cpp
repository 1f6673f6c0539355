/*
 * Tests the single-capability readers and writers against a source whose answers come from a
 * script. A get line names a capability, a container kind, an item type and the contents; raw
 * lines give the container's bytes directly. Each test writes its script, opens the source, calls
 * the primitives on source.g, and then checks the returned values or the SET lines in the journal.
 * Handle counts taken around the calls show that container blocks are freed on success and on
 * failure.
 */
#include "twain/capability_primitives.h"

#include <gtest/gtest.h>

#include <string>

#include "script_fixture.h"
#include "twain/trace_log.h"
#include "win/memory.h"

namespace korvel::test {
namespace {

using namespace twain;

class CapabilityPrimitivesTest : public ScriptedSourceTest {
 protected:
  // Despite its name this only writes the script. The source is opened by the OpenScriptedSource
  // that each test creates afterwards, so the script must come first.
  void Open(const std::string& gets) { WriteScript("name Prim Scan\n" + gets); }
  TKVTwainParams params{nullptr};
};

// In an enum line the number after the type is the current index. CAP_AUTOFEED has items 1 and 0
// with index 0, so its current item is true, yet value stays false: two items count as success
// without touching the output. CAP_AUTOSCAN has one item, 1, and that is taken.
TEST_F(CapabilityPrimitivesTest, BoolFromEnumerationOfTwoSucceedsAndKeepsTheValue) {
  Open("get 0x1007 enum 6 0 1 0\nget 0x1010 enum 6 0 1\n");
  OpenScriptedSource source(params);
  ASSERT_TRUE(source.opened);
  bool value = false;
  EXPECT_TRUE(GetOneBool(source.g, CAP_AUTOFEED, value));
  EXPECT_FALSE(value);
  EXPECT_TRUE(GetOneBool(source.g, CAP_AUTOSCAN, value));
  EXPECT_TRUE(value);
}

// Two items don't give one number, so the reader returns false and leaves the caller's 7 in place,
// unlike the boolean reader, which reports success for the same shape.
TEST_F(CapabilityPrimitivesTest, Uint16FromEnumerationFailsWithItsCodeTraced) {
  Open("get 0x1106 enum 4 0 1 2\n");
  const std::string log = env.WindowsDirectory() + "/trace.log";
  KVTW_SetLogFileName(log);
  {
    // The inner scope closes the source before the log name is reset and the file is read back.
    OpenScriptedSource source(params);
    ASSERT_TRUE(source.opened);
    int32_t value = 7;
    EXPECT_FALSE(GetOneUINT16(source.g, ICAP_FILTER, value));
    EXPECT_EQ(value, 7);
  }
  KVTW_SetLogFileName("");
  bool traced = false;
  for (const std::string& line : ReadLines(log)) {
    traced = traced || line.find("GetOneUINT16 : FAILED for " + std::to_string(ICAP_FILTER)) !=
                           std::string::npos;
  }
  EXPECT_TRUE(traced);
}

TEST_F(CapabilityPrimitivesTest, EmptyEnumerationFailsForDoublesAndSucceedsForIntegers) {
  Open("get 0x1118 enum 7 0\nget 0x0101 enum 4 0\n");
  OpenScriptedSource source(params);
  ASSERT_TRUE(source.opened);
  TKVDoubleList doubles;
  // The 5 is there to show that a failed read still clears the list.
  doubles.Add(5);
  EXPECT_FALSE(GetFix32asDouble(source.g, ICAP_XRESOLUTION, doubles));
  EXPECT_EQ(doubles.Count(), 0);
  TKVIntegerList integers;
  EXPECT_TRUE(GetUINT16asInteger(source.g, ICAP_PIXELTYPE, integers));
  EXPECT_EQ(integers.Count(), 0);
}

// One list is reused for three reads, so each read must drop what the last one left. After the
// three-item enumeration comes a single value with Count 1, then a range, which has Count 0 and
// keeps its data in the range fields.
TEST_F(CapabilityPrimitivesTest, ListsTakeEveryContainerKind) {
  // Range items run minimum, maximum, step, default, current, so brightness has step 0.5 and
  // current 12.5. The bit depth range carries high bits on purpose: 0x20010 cut to 16 bits is
  // 0x10, or 16.
  Open(
      "get 0x1118 enum 7 1 100f 200f 300f\n"
      "get 0x1119 onevalue 7 -1f\n"
      "get 0x1101 range 7 -1000f 1000f 0.5f 0f 12.5f\n"
      "get 0x1122 array 4 1 3 5\n"
      "get 0x112b range 4 0x10008 0x10018 8 8 0x20010\n");
  OpenScriptedSource source(params);
  ASSERT_TRUE(source.opened);
  TKVDoubleList list;
  ASSERT_TRUE(GetFix32asDouble(source.g, ICAP_XRESOLUTION, list));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.CurrentValue(), 200);
  ASSERT_TRUE(GetFix32asDouble(source.g, ICAP_YRESOLUTION, list));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0), 300);  // a negative single resolution means the usual one
  ASSERT_TRUE(GetFix32asDouble(source.g, ICAP_BRIGHTNESS, list));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.RangeMin(), -1000);
  EXPECT_EQ(list.RangeStep(), 0.5);
  EXPECT_EQ(list.CurrentValue(), 12.5);
  TKVIntegerList integers;
  ASSERT_TRUE(GetUINT16asInteger(source.g, ICAP_SUPPORTEDSIZES, integers));
  EXPECT_EQ(integers.Count(), 3);
  EXPECT_EQ(integers.Items(2), 5);
  ASSERT_TRUE(GetUINT16asInteger(source.g, ICAP_BITDEPTH, integers));
  EXPECT_EQ(integers.RangeMin(), 8);  // low 16 bits only
  EXPECT_EQ(integers.CurrentValue(), 16);
}

// Counts and indexes the source states are checked against the block it
// handed over; such an answer is a failed read, and its block is still freed.
TEST_F(CapabilityPrimitivesTest, MalformedContainersAreFailedReads) {
  Open(
      // enumeration claiming 1000 FIX32 items in a block holding two
      "get 0x1118 raw 4 7 0 0xe8 3 0 0 0 0 0 0 0 0 0 0 0 0 100 0 0 0 200 0\n"
      // current index 5 of two items
      "get 0x1119 raw 4 7 0 2 0 0 0 5 0 0 0 0 0 0 0 0 0 100 0 0 0 200 0\n"
      // array of 0x7fffffff UINT16 items
      "get 0x0101 raw 3 4 0 0xff 0xff 0xff 0x7f 1 0\n"
      // a one-value cut after its item type
      "get 0x1010 raw 5 6 0\n"
      "get 0x1108 raw 5 7 0 1\n");
  OpenScriptedSource source(params);
  ASSERT_TRUE(source.opened);
  // Counted after the opening, so that blocks the open source holds don't matter and only the
  // reads below can change the number.
  const SIZE_T handles = KorvelGlobalHandleCount();
  TKVDoubleList doubles;
  EXPECT_FALSE(GetFix32asDouble(source.g, ICAP_XRESOLUTION, doubles));
  EXPECT_EQ(doubles.Count(), 0);
  EXPECT_FALSE(GetFix32asDouble(source.g, ICAP_YRESOLUTION, doubles));
  EXPECT_EQ(doubles.Count(), 0);
  TKVIntegerList integers;
  EXPECT_FALSE(GetUINT16asInteger(source.g, ICAP_PIXELTYPE, integers));
  bool flag = true;
  EXPECT_FALSE(GetOneBool(source.g, CAP_AUTOSCAN, flag));
  double gamma = 0;
  EXPECT_FALSE(GetOneFIX32asDouble(source.g, ICAP_GAMMA, gamma));
  // The type is still readable from the block whose item count was rejected, because its item type
  // field comes before the count and is whole.
  EXPECT_EQ(GetCapabilityType(source.g, ICAP_XRESOLUTION), TWTY_FIX32);
  EXPECT_EQ(KorvelGlobalHandleCount(), handles);
}

// The first block holds A, B, 0, C and must give AB without the C. The second has no zero, so the
// block's size has to end the string.
TEST_F(CapabilityPrimitivesTest, StringStopsAtItsZeroOrAtTheEndOfTheBlock) {
  Open("get 0x1000 raw 5 9 0 0x41 0x42 0 0x43\nget 0x1001 raw 5 9 0 0x41 0x42\n");
  OpenScriptedSource source(params);
  ASSERT_TRUE(source.opened);
  std::string text;
  EXPECT_TRUE(GetOneString(source.g, CAP_AUTHOR, text));
  EXPECT_EQ(text, "AB");
  // Cleared so that the AB from the first read can't satisfy the second check.
  text.clear();
  EXPECT_TRUE(GetOneString(source.g, CAP_CAPTION, text));
  EXPECT_EQ(text, "AB");
}

// CAP_AUTOSCAN has no get line, so its writer returns false and sends nothing. In the boolean's
// SET line, 0600 is the item type and 01000000 the 32-bit value 1.
TEST_F(CapabilityPrimitivesTest, WritersSendOnlyWhatTheSourceAnswers) {
  Open("get 0x1118 onevalue 7 100f\nget 0x1002 onevalue 6 0\n");
  OpenScriptedSource source(params);
  ASSERT_TRUE(source.opened);
  const SIZE_T handles = KorvelGlobalHandleCount();
  EXPECT_TRUE(SetOneDoubleAsFIX32Capability(source.g, ICAP_XRESOLUTION, -1.5));
  EXPECT_TRUE(SetOneBoolCapability(source.g, CAP_FEEDERENABLED, true));
  EXPECT_FALSE(SetOneBoolCapability(source.g, CAP_AUTOSCAN, true));
  EXPECT_EQ(KorvelGlobalHandleCount(), handles);
  // -1.5 is Whole -2, Frac 0x8000, in the record's byte order.
  EXPECT_EQ(Sets(),
            (std::vector<std::string>{"SET 1118 5 0700feff0080", "SET 1002 5 060001000000"}));
}

// A list that was never changed counts as success with nothing sent. The changed list goes out as
// container 4: type 0700, 2 items, current index 1, default index 0, then 100 (64000000) and 300
// (2c010000). The current value follows as container 5. types has a changed current value but no
// items, so it sends just the one value.
TEST_F(CapabilityPrimitivesTest, ListWriterSendsItemsThenCurrentValueAndNothingUnchanged) {
  Open("get 0x1118 onevalue 7 100f\nget 0x0101 onevalue 4 2\n");
  OpenScriptedSource source(params);
  ASSERT_TRUE(source.opened);
  TKVDoubleList unchanged;
  EXPECT_TRUE(SetDoubleAsFIX32Capability(source.g, ICAP_XRESOLUTION, unchanged));
  EXPECT_TRUE(Sets().empty());
  TKVDoubleList list;
  list.Add(100);
  list.Add(300);
  list.SetCurrentValue(300);
  EXPECT_TRUE(SetDoubleAsFIX32Capability(source.g, ICAP_XRESOLUTION, list));
  TKVIntegerList types;
  types.SetCurrentValue(5);
  EXPECT_TRUE(SetIntegerAsUINT16Capability(source.g, ICAP_PIXELTYPE, types));
  EXPECT_EQ(Sets(),
            (std::vector<std::string>{"SET 1118 4 0700020000000100000000000000640000002c0100000000",
                                      "SET 1118 5 07002c010000", "SET 0101 5 040005000000"}));
}

TEST_F(CapabilityPrimitivesTest, FrameTravelsAsFix32) {
  Open("layout 1 2 8.5 11.69\n");
  OpenScriptedSource source(params);
  ASSERT_TRUE(source.opened);
  // Starting at -1 makes an edge that the call never fills visible.
  double l = -1, t = -1, r = -1, b = -1;
  GetAcquireFrame(source.g, l, t, r, b);
  EXPECT_EQ(source.g.rc, TWRC_SUCCESS);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(r, 8.5);
  EXPECT_NEAR(b, 11.69, 1.0 / 65536);
  // The edges go out as left, top, right, bottom. 0.5 is Whole 0 and Frac 0x8000, so bytes
  // 00000080, and 40000 is 0x9c40, so bytes 409c0000.
  SetAcquireFrame(source.g, 0.5, 0, 4, 40000);
  // 40000 wraps, as the number format demands.
  EXPECT_EQ(Count("LAYOUT SET 000000800000000004000000409c0000000000000000000000000000"), 1);
}

}  // namespace
}  // namespace korvel::test
