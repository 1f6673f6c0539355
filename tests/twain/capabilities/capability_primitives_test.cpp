/*
 * Runs the capability readers and writers against a scripted scanner and checks the values
 * returned, the requests the scanner recorded and the number of global memory handles left. A test
 * first describes the scanner through Scanner(), then opens it with OpenedSource, and passes that
 * object's g to the functions under test. Reads are fed prepared container bytes, well formed or
 * damaged, while writes are judged by the set requests found in the journal. The scanner has to be
 * described before the source is opened.
 */
#include "twain/capabilities/capability_primitives.h"

#include <gtest/gtest.h>

#include <string>

#include "scanner_fixture.h"
#include "twain/connection/trace_log.h"
#include "win/memory.h"

namespace korvel::test {
namespace {

using namespace twain;

// Containers as the scanner hands them over, byte for byte: item type, then
// the container's fields, little-endian; TW_FIX32 as whole then fraction.
class CapabilityPrimitivesTest : public ScannerTest {
 protected:
  // Joins the answers with ", " into a single raw_answers line, since the profile takes them as
  // one list. That line follows the other settings directly, so a non-empty lines argument must
  // end with a newline.
  void Scanner(const std::string& lines, const std::vector<std::string>& rawAnswers = {}) {
    std::string raw;
    for (const std::string& answer : rawAnswers) raw += (raw.empty() ? "" : ", ") + answer;
    AddScanner("Prim Scan", lines + (raw.empty() ? "" : "raw_answers = " + raw + "\n"));
  }
  TKVTwainParams params{nullptr};
};

TEST_F(CapabilityPrimitivesTest, BoolFromEnumerationOfTwoSucceedsAndKeepsTheValue) {
  Scanner("", {"CAP_AUTOFEED ENUMERATION 060002000000000000000000000001000000",
               "CAP_AUTOSCAN ENUMERATION 06000100000000000000000000000100"});
  OpenedSource source(params);
  ASSERT_TRUE(source.opened);
  bool value = false;
  // The return value tells whether the read worked, not what the flag is: here success goes
  // together with false.
  EXPECT_TRUE(GetOneBool(source.g, CAP_AUTOFEED, value));
  EXPECT_FALSE(value);
  EXPECT_TRUE(GetOneBool(source.g, CAP_AUTOSCAN, value));
  EXPECT_TRUE(value);
}

TEST_F(CapabilityPrimitivesTest, Uint16FromEnumerationFailsWithItsCodeTraced) {
  Scanner("");  // ICAP_FILTER comes as an enumeration
  const std::string log = env.WindowsDirectory() + "/trace.log";
  KVTW_SetLogFileName(log);
  {
    // The inner block ends the source's lifetime before the log name is changed and the file is
    // read back.
    OpenedSource source(params);
    ASSERT_TRUE(source.opened);
    // The 7 is a marker: a failed read must leave the caller's variable as it was.
    int32_t value = 7;
    EXPECT_FALSE(GetOneUINT16(source.g, ICAP_FILTER, value));
    EXPECT_EQ(value, 7);
  }
  KVTW_SetLogFileName("");
  bool traced = false;
  for (const std::string& line : ReadLines(log)) {
    // The trace names the capability by its decimal code, so the expected text is built from the
    // constant.
    traced = traced || line.find("GetOneUINT16 : FAILED for " + std::to_string(ICAP_FILTER)) !=
                           std::string::npos;
  }
  EXPECT_TRUE(traced);
}

TEST_F(CapabilityPrimitivesTest, EmptyEnumerationFailsForDoublesAndSucceedsForIntegers) {
  Scanner("", {"ICAP_XRESOLUTION ENUMERATION 0700000000000000000000000000",
               "ICAP_PIXELTYPE ENUMERATION 0400000000000000000000000000"});
  OpenedSource source(params);
  ASSERT_TRUE(source.opened);
  TKVDoubleList doubles;
  // A leftover item shows that the read empties the list even when it fails.
  doubles.Add(5);
  EXPECT_FALSE(GetFix32asDouble(source.g, ICAP_XRESOLUTION, doubles));
  EXPECT_EQ(doubles.Count(), 0);
  TKVIntegerList integers;
  // The same situation is a success for the integer reader, so its callers have to check Count()
  // before taking an item.
  EXPECT_TRUE(GetUINT16asInteger(source.g, ICAP_PIXELTYPE, integers));
  EXPECT_EQ(integers.Count(), 0);
}

TEST_F(CapabilityPrimitivesTest, ListsTakeEveryContainerKind) {
  Scanner("resolutions = 100, 200, 300\nresolution = 200\n",
          {"ICAP_YRESOLUTION ONEVALUE 0700ffff0000",
           // -1000 to 1000 in steps of 0.5, at 12.5
           "ICAP_BRIGHTNESS RANGE 070018fc0000e803000000000080000000000c000080",
           "ICAP_SUPPORTEDSIZES ARRAY 040003000000010003000500",
           // 16-bit items with bits above them
           "ICAP_BITDEPTH RANGE 04000800010018000100080000000800000010000200"});
  OpenedSource source(params);
  ASSERT_TRUE(source.opened);
  TKVDoubleList list;
  ASSERT_TRUE(GetFix32asDouble(source.g, ICAP_XRESOLUTION, list));
  EXPECT_EQ(list.Count(), 3);
  // The current value is reported as the value itself, 200, and not as its position in the list.
  EXPECT_EQ(list.CurrentValue(), 200);
  ASSERT_TRUE(GetFix32asDouble(source.g, ICAP_YRESOLUTION, list));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0), 300);  // a negative single resolution means the usual one
  ASSERT_TRUE(GetFix32asDouble(source.g, ICAP_BRIGHTNESS, list));
  // A range fills no items. Callers that see a count of 0 after a successful read have to look at
  // the range fields, here from -1000 in steps of 0.5.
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
  Scanner("", {// an enumeration claiming 1000 FIX32 items in a block holding two
               "ICAP_XRESOLUTION ENUMERATION 0700e80300000000000000000000000064000000c800",
               // current index 5 of two items
               "ICAP_YRESOLUTION ENUMERATION 0700020000000500000000000000000064000000c800",
               // current index 2 of two whole items: one past the last
               "ICAP_BRIGHTNESS ENUMERATION 070002000000020000000000000064000000c8000000",
               // an array of 0x7fffffff UINT16 items
               "ICAP_PIXELTYPE ARRAY 0400ffffff7f0100",
               // one-values cut after their item type, or inside the item
               "CAP_AUTOSCAN ONEVALUE 0600", "ICAP_GAMMA ONEVALUE 070001"});
  OpenedSource source(params);
  ASSERT_TRUE(source.opened);
  // Taken after opening, so handles held by the open source are part of the baseline. Equality at
  // the end means that the six failed reads and the type query released what they were given.
  const SIZE_T handles = KorvelGlobalHandleCount();
  TKVDoubleList doubles;
  EXPECT_FALSE(GetFix32asDouble(source.g, ICAP_XRESOLUTION, doubles));
  // The list must not keep items picked up before the damage was noticed, and the same list serves
  // the next two reads.
  EXPECT_EQ(doubles.Count(), 0);
  EXPECT_FALSE(GetFix32asDouble(source.g, ICAP_YRESOLUTION, doubles));
  EXPECT_EQ(doubles.Count(), 0);
  EXPECT_FALSE(GetFix32asDouble(source.g, ICAP_BRIGHTNESS, doubles));
  EXPECT_EQ(doubles.Count(), 0);
  TKVIntegerList integers;
  EXPECT_FALSE(GetUINT16asInteger(source.g, ICAP_PIXELTYPE, integers));
  bool flag = true;
  EXPECT_FALSE(GetOneBool(source.g, CAP_AUTOSCAN, flag));
  double gamma = 0;
  EXPECT_FALSE(GetOneFIX32asDouble(source.g, ICAP_GAMMA, gamma));
  // The answer that fails as a list still yields its item type, because asking for the type does
  // not depend on the item count being believable.
  EXPECT_EQ(GetCapabilityType(source.g, ICAP_XRESOLUTION), TWTY_FIX32);
  EXPECT_EQ(KorvelGlobalHandleCount(), handles);
}

TEST_F(CapabilityPrimitivesTest, StringStopsAtItsZeroOrAtTheEndOfTheBlock) {
  // Each row pairs a raw answer with the text it must give. Missing characters are no failure: the
  // last two rows expect success with an empty text.
  const struct {
    uint16_t cap;
    const char* answer;
    const char* text;
  } cases[] = {{CAP_AUTHOR, "CAP_AUTHOR ONEVALUE 090041420043", "AB"},
               {CAP_CAPTION, "CAP_CAPTION ONEVALUE 09004142", "AB"},
               {CAP_TIMEDATE, "CAP_TIMEDATE ONEVALUE 0900", ""},
               {CAP_SERIALNUMBER, "CAP_SERIALNUMBER ONEVALUE 09", ""}};
  std::vector<std::string> answers;
  for (const auto& c : cases) answers.push_back(c.answer);
  Scanner("", answers);
  OpenedSource source(params);
  ASSERT_TRUE(source.opened);
  for (const auto& c : cases) {
    // Filled beforehand so that an empty answer has to overwrite it; a reader that returned early
    // would leave "left over" behind.
    std::string text = "left over";
    EXPECT_TRUE(GetOneString(source.g, c.cap, text)) << c.answer;
    EXPECT_EQ(text, c.text) << c.answer;
  }
}

TEST_F(CapabilityPrimitivesTest, WritersSendOnlyWhatTheSourceAnswers) {
  Scanner("feeder = yes\nrefuse_capabilities = CAP_AUTOSCAN\n");
  OpenedSource source(params);
  ASSERT_TRUE(source.opened);
  // Drops what was recorded so far, so that the positions in sets below count from the first write
  // of this test.
  ClearJournal();
  const SIZE_T handles = KorvelGlobalHandleCount();
  // Sent, and refused: the scanner offers no such resolution.
  EXPECT_FALSE(SetOneDoubleAsFIX32Capability(source.g, ICAP_XRESOLUTION, -1.5));
  EXPECT_TRUE(SetOneBoolCapability(source.g, CAP_FEEDERENABLED, true));
  EXPECT_FALSE(SetOneBoolCapability(source.g, CAP_AUTOSCAN, true));
  EXPECT_EQ(KorvelGlobalHandleCount(), handles);
  const std::vector<VscanRequest> sets = Sets();
  // Three writes but two requests. The resolution is sent and then refused, the feeder switch is
  // sent and accepted, and CAP_AUTOSCAN, which the source refuses to answer, fails without a set
  // request being made.
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].Field("cap"), CapText(ICAP_XRESOLUTION));
  EXPECT_EQ(sets[0].Field("type"), "FIX32");
  EXPECT_EQ(sets[0].Field("value"), "-1.5");
  EXPECT_EQ(sets[1].Field("cap"), CapText(CAP_FEEDERENABLED));
  EXPECT_EQ(sets[1].Field("type"), "BOOL");
  EXPECT_EQ(sets[1].Field("value"), "1");
}

TEST_F(CapabilityPrimitivesTest, ListWriterSendsItemsThenCurrentValueAndNothingUnchanged) {
  Scanner("");
  OpenedSource source(params);
  ASSERT_TRUE(source.opened);
  ClearJournal();
  // A fresh list has no change marked, so the writer reports success without sending anything.
  TKVDoubleList unchanged;
  EXPECT_TRUE(SetDoubleAsFIX32Capability(source.g, ICAP_XRESOLUTION, unchanged));
  EXPECT_TRUE(Sets().empty());
  TKVDoubleList list;
  list.Add(100);
  list.Add(300);
  list.SetCurrentValue(300);
  EXPECT_TRUE(SetDoubleAsFIX32Capability(source.g, ICAP_XRESOLUTION, list));
  TKVIntegerList types;
  types.SetCurrentValue(TWPT_GRAY);
  EXPECT_TRUE(SetIntegerAsUINT16Capability(source.g, ICAP_PIXELTYPE, types));
  const std::vector<VscanRequest> sets = Sets();
  // The resolution list takes two requests, its items and then its current value; the pixel type
  // had only a current value set and takes one.
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0].Field("con"), "ENUMERATION");
  EXPECT_EQ(sets[0].Field("values"), "100,300");
  // A position within the values, not a resolution: 1 points at 300, the second of the two.
  EXPECT_EQ(sets[0].Field("current"), "1");
  EXPECT_EQ(sets[0].Field("default"), "0");
  EXPECT_EQ(sets[1].Field("con"), "ONEVALUE");
  EXPECT_EQ(sets[1].Field("value"), "300");
  EXPECT_EQ(sets[2].Field("cap"), CapText(ICAP_PIXELTYPE));
  EXPECT_EQ(sets[2].Field("type"), "UINT16");
  EXPECT_EQ(sets[2].Field("value"), std::to_string(TWPT_GRAY));
}

TEST_F(CapabilityPrimitivesTest, FrameTravelsAsFix32) {
  Scanner("frame = 1, 2, 8.5, 11.69\n");
  OpenedSource source(params);
  ASSERT_TRUE(source.opened);
  // The -1 values cannot be mistaken for the frame the scanner reports, so an output left
  // unwritten would show.
  double l = -1, t = -1, r = -1, b = -1;
  GetAcquireFrame(source.g, l, t, r, b);
  // The outcome of the frame read is taken from the shared state's return code, not from the call
  // itself.
  EXPECT_EQ(source.g.rc, TWRC_SUCCESS);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(t, 2);
  EXPECT_EQ(r, 8.5);
  // FIX32 counts in steps of 1/65536. 1, 2 and 8.5 fit exactly, 11.69 does not, so it may be off
  // by up to one step.
  EXPECT_NEAR(b, 11.69, 1.0 / 65536);
  // The whole part is a signed 16-bit number, so 40000 arrives as 40000 - 65536 = -25536. The
  // other three sides fit and travel unchanged.
  SetAcquireFrame(source.g, 0.5, 0, 4, 40000);
  const std::vector<VscanRequest> frames = Requests("DAT_IMAGELAYOUT", "MSG_SET");
  ASSERT_EQ(frames.size(), 1u);
  // 40000 wraps, as the number format demands.
  EXPECT_EQ(frames[0].Field("frame"), "0.5,0,4,-25536");
}

}  // namespace
}  // namespace korvel::test
