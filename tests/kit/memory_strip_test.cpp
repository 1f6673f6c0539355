// A strip of rows that come as the device reads them: as many as the
// buffer holds and the device gives, each padded, described as they came.
#include "sources/kit/memory_strip.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::test {
namespace {

using namespace twain;
using korvel::source::StripRows;

TEST(ComingRowsTest, TheStripEndsWithTheBufferOrTheDevicesRows) {
  struct Case {
    size_t bufferBytes;
    int32_t rowsLeft;  // rows the device still has
    TW_UINT32 rows;    // rows of the strip
  };
  const Case cases[] = {{16, 10, 4}, {19, 10, 4}, {16, 3, 3}, {16, 0, 0}};
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer(c.bufferBytes, 0xEE);
    int32_t left = c.rowsLeft;
    uint8_t value = 1;
    TW_IMAGEMEMXFER xfer{};
    const auto reply = korvel::source::WriteComingRows(
        buffer, StripRows{0, 3, 7, 100, 3, 4},
        [&](uint8_t* out) {
          if (left == 0) return false;
          --left;
          out[0] = out[1] = out[2] = value++;
          return true;
        },
        xfer);
    ASSERT_EQ(reply.rc, TWRC_SUCCESS) << c.bufferBytes << " " << c.rowsLeft;
    // Copies: the record is packed.
    const TW_UINT32 rows = xfer.Rows, yOffset = xfer.YOffset, bytesPerRow = xfer.BytesPerRow,
                    written = xfer.BytesWritten;
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(yOffset, 7u);
    EXPECT_EQ(bytesPerRow, 4u);
    EXPECT_EQ(written, 4 * c.rows);
    for (TW_UINT32 r = 0; r < c.rows; ++r) {
      EXPECT_EQ(buffer[4 * r], r + 1);
      EXPECT_EQ(buffer[4 * r + 3], 0) << "padding";
    }
    if (c.rows * 4 < buffer.size()) {
      EXPECT_EQ(buffer[c.rows * 4], 0xEE) << "beyond the strip";
    }
  }
}

TEST(ComingRowsTest, ABufferWithoutRoomForARowIsRefusedUnread) {
  std::vector<uint8_t> buffer(3);
  bool asked = false;
  TW_IMAGEMEMXFER xfer{};
  const auto reply = korvel::source::WriteComingRows(
      buffer, StripRows{0, 3, 0, 100, 3, 4},
      [&](uint8_t*) {
        asked = true;
        return true;
      },
      xfer);
  EXPECT_EQ(reply.rc, TWRC_FAILURE);
  EXPECT_EQ(reply.cc, TWCC_BADVALUE);
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace korvel::test
