// Memory strips as drivers lay them out: which are taken, which refused, and
// what the trace says of a refused one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/progress.h"
#include "scripted_fixture.h"
#include "win/tick.h"

namespace korvel::test {
namespace {

struct StripCase {
  const char* name;
  const char* strip;  // rc BytesPerRow Columns Rows XOffset YOffset BytesWritten
  bool taken;
  const char* traced;  // for a refused strip
};

class StripBoundTest : public ScriptedSourceTest,
                       public ::testing::WithParamInterface<StripCase> {};

// 15 grey pixels a row in rows of 16 bytes.
TEST_P(StripBoundTest, TakesEveryStripWhoseReadRowsFitAndRefusesTheRest) {
  Script("width = 15\nlength = 4\nbits = 8\nstrip = " + std::string(GetParam().strip) + "\n");
  Use(Transfer::buffered);
  EXPECT_EQ(Acquire(true), GetParam().taken) << ::testing::PrintToString(trace.Entries());
  if (!GetParam().taken) {
    EXPECT_TRUE(trace.Has(std::string("CopyBuffer : ") + GetParam().traced))
        << ::testing::PrintToString(trace.Entries());
    return;
  }
  ASSERT_EQ(bitmap.PixelFormat(), kv8g);
  ASSERT_EQ(bitmap.Width(), 15);
  ASSERT_EQ(bitmap.Height(), 4);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 15; ++x) {
      ASSERT_EQ(bitmap.Scanline(y)[x], scripted::StripByte(0, 16, size_t(y) * 16 + x))
          << "pixel " << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, StripBoundTest,
    ::testing::Values(StripCase{"EveryRowPadded", "6 16 15 4 0 0 64", true, ""},
                      StripCase{"LastRowUnpadded", "6 16 15 4 0 0 63", true, ""},
                      StripCase{"LastRowShortByOneByte", "6 16 15 4 0 0 62", false,
                                "Strip reads 63 bytes, 1 more than BytesWritten 62"},
                      StripCase{"RowsBeyondTheBuffer", "6 1048576 15 2 0 0 1048576", false,
                                "Strip reads 1048591 bytes, 15 more than the buffer's 1048576"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

struct AnswerCase {
  const char* name;
  const char* script;
  size_t requests;
  const char* traced;
};

class MemoryAnswerTest : public ScriptedSourceTest,
                         public ::testing::WithParamInterface<AnswerCase> {};

// Each request offers the engine's own buffer, whatever the source wrote into
// the record before; an answer outside the protocol, or a row of answers
// without data, ends the transfer as a failure.
TEST_P(MemoryAnswerTest, EndsTheTransferAsAFailure) {
  KVGlobalSettings().SetTwainEmptyRequestLimit(GetParam().requests == 1000 ? 1000 : 3);
  Script(std::string(
             "width = 16\nlength = 4\nbits = 8\ntamper_memory = yes\nrepeat_last_strip = yes\n") +
         GetParam().script);
  Use(Transfer::buffered);
  EXPECT_FALSE(Acquire(true));
  const std::vector<std::string> requests = Journaled("DAT_IMAGEMEMXFER MSG_GET");
  EXPECT_EQ(requests.size(), GetParam().requests);
  for (const std::string& request : requests) {
    ASSERT_NE(request.find(" length=1048576 flags=17"), std::string::npos) << request;
  }
  EXPECT_TRUE(trace.Has(std::string("KVTW_XferReady : ") + GetParam().traced))
      << ::testing::PrintToString(trace.Entries());
  ExpectWalkedDown();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MemoryAnswerTest,
    ::testing::Values(
        AnswerCase{"CheckStatus", "strip = 2 0 0 0 0 0 0\n", 1,
                   "Unknown answer, transfer ended: rc = 2"},
        AnswerCase{"NoCodeOfTheProtocol", "strip = 99 0 0 0 0 0 0\n", 1,
                   "Unknown answer, transfer ended: rc = 99"},
        AnswerCase{"EmptyStripsForEver", "strip = 0 16 16 0 0 0 0\n", 1000,
                   "No data in 1000 requests, transfer ended"},
        // Two without data, one with, then three without: the row starts anew.
        AnswerCase{"EmptyStripsAroundData",
                   "strip = 0 16 16 0 0 0 0\nstrip = 0 16 16 0 0 0 0\nstrip = 0 16 16 1 0 0 16\n"
                   "strip = 0 16 16 0 0 0 0\n",
                   6, "No data in 3 requests, transfer ended"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// The time bound, on the tick counter the progress handler moves on.
TEST_F(ScriptedSourceTest, EmptyStripsEndTheTransferAfterTheTimeBound) {
  KVGlobalSettings().SetTwainEmptyRequestLimit(0);
  KVGlobalSettings().SetTwainEmptyRequestTimeOut(30000);
  Script("width = 16\nlength = 4\nbits = 8\nrepeat_last_strip = yes\nstrip = 0 16 16 0 0 0 0\n");
  Use(Transfer::buffered);
  TProgressRec progress{};
  progress.OnProgress = [](void*, int32_t) { KorvelSetTickCount(GetTickCount() + 10001); };
  EXPECT_FALSE(Acquire(true, &progress));
  EXPECT_EQ(Journaled("DAT_IMAGEMEMXFER MSG_GET").size(), 4u);
  // 30003 ms and the few that really passed.
  const std::vector<std::string> entries = trace.Entries();
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const std::string& entry) {
    return entry.rfind("KVTW_XferReady : No data for 300", 0) == 0 &&
           entry.find(" ms (4 requests), transfer ended") != std::string::npos;
  })) << ::testing::PrintToString(entries);
}

}  // namespace
}  // namespace korvel::test
