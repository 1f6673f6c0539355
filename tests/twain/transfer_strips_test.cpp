// Memory strips as drivers lay them out: which are taken, which refused, and
// what the trace says of a refused one.
#include <gtest/gtest.h>

#include <string>

#include "scripted_fixture.h"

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

}  // namespace
}  // namespace korvel::test
