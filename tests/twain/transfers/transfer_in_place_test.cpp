// Strips received straight into the destination's rows when the buffer is
// offered as a pointer: which requests offer the image's rows, what a source
// that writes elsewhere than offered leaves, and that the pixels are those a
// copy gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "acquire_fixture.h"
#include "scripted_fixture.h"

namespace korvel::test {
namespace {

// count rows filled from a strip whose first row is first, -1 for none (zero).
struct RowRun {
  int first;
  uint32_t bytesPerRow;
  int count;
};

struct InPlaceCase {
  const char* name;
  const char* strips;  // "strip = ..." lines of a 16 x 16 grey image
  bool taken;
  std::vector<RowRun> rows;  // from the top
  std::vector<int> offered;  // the image row each request offered, -1 for the buffer
};

void PrintTo(const InPlaceCase& c, std::ostream* os) { *os << c.name; }

std::string Pointer(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

class RowsInPlaceTest : public ScriptedSourceTest,
                        public ::testing::WithParamInterface<InPlaceCase> {};

// Buffers of 64 bytes, four rows of 16 bytes; the image is kept uncropped
// so that every row can be seen.
TEST_P(RowsInPlaceTest, OffersTheImagesRowsAndKeepsWhatACopyWould) {
  KVGlobalSettings().SetTwainTransferBufferSize(64);
  KVGlobalSettings().SetTwainCompatibilityOptions({});
  params.SetUseMemoryHandle(false);
  Script(std::string("width = 16\nlength = 16\nbits = 8\npreferred = 64\n") + GetParam().strips);
  Use(Transfer::buffered);
  EXPECT_EQ(Acquire(true), GetParam().taken) << ::testing::PrintToString(trace.Entries());
  ASSERT_EQ(bitmap.PixelFormat(), kv8g);
  ASSERT_EQ(bitmap.Height(), 16);
  int32_t y = 0;
  for (const RowRun& run : GetParam().rows) {
    for (int i = 0; i < run.count; ++i, ++y) {
      for (int32_t x = 0; x < 16; ++x) {
        const uint8_t want =
            run.first < 0 ? 0
                          : scripted::StripByte(static_cast<uint32_t>(run.first), run.bytesPerRow,
                                                size_t(y - run.first) * run.bytesPerRow + x);
        ASSERT_EQ(bitmap.Scanline(y)[x], want) << "pixel " << x << ", " << y;
      }
    }
  }
  ASSERT_EQ(y, 16);
  const std::vector<std::string> requests = Journaled("DAT_IMAGEMEMXFER MSG_GET");
  ASSERT_EQ(requests.size(), GetParam().offered.size()) << ::testing::PrintToString(requests);
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_NE(requests[i].find(" length=64 flags=9"), std::string::npos) << requests[i];
    const int row = GetParam().offered[i];
    const bool inImage = requests[i].find(" mem=" + Pointer(bitmap.Scanline(row < 0 ? 0 : row))) !=
                         std::string::npos;
    EXPECT_EQ(inImage, row >= 0) << "request " << i << ": " << requests[i];
  }
  ExpectWalkedDown();
}

INSTANTIATE_TEST_SUITE_P(Strips, RowsInPlaceTest,
                         ::testing::Values(
                             // The first strip shows the layout; the rest go into the image.
                             InPlaceCase{"WholeRowsInOrder",
                                         "strip = 0 16 16 4 0 0 64\nstrip = 0 16 16 4 0 4 64\n"
                                         "strip = 0 16 16 4 0 8 64\nstrip = 6 16 16 4 0 12 64\n",
                                         true,
                                         {{0, 16, 4}, {4, 16, 4}, {8, 16, 4}, {12, 16, 4}},
                                         {-1, 4, 8, 12}},
                             // Rows 4 to 7 were offered and written, but the strip says 8 to 11:
                             // the rows offered get their zeros back and the offers end.
                             InPlaceCase{"StripAnsweredFurtherDown",
                                         "strip = 0 16 16 4 0 0 64\nstrip = 0 16 16 4 0 8 64\n"
                                         "strip = 6 16 16 4 0 12 64\n",
                                         true,
                                         {{0, 16, 4}, {-1, 16, 4}, {8, 16, 4}, {12, 16, 4}},
                                         {-1, 4, -1}},
                             // Rows of 32 bytes: two rows, moved where they belong.
                             InPlaceCase{"WiderRowsThanTheImages",
                                         "strip = 0 16 16 4 0 0 64\nstrip = 0 32 16 2 0 4 64\n"
                                         "strip = 6 16 16 4 0 6 64\n",
                                         true,
                                         {{0, 16, 4}, {4, 32, 2}, {6, 16, 4}, {-1, 16, 6}},
                                         {-1, 4, -1}},
                             // A strip in place that claims more than was written is refused, and
                             // nothing of it stays.
                             InPlaceCase{"ShortStripInPlace",
                                         "strip = 0 16 16 4 0 0 64\nstrip = 0 16 16 4 0 4 60\n",
                                         false,
                                         {{0, 16, 4}, {-1, 16, 12}},
                                         {-1, 4}}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

class ColourInPlaceTest : public AcquireFixture {};

// The virtual scanner's colour strips in place: red and blue exchanged where
// they lie, rows of 904 bytes for 301 pixels with their padding byte zero.
TEST_F(ColourInPlaceTest, StripsHoldTheChartsPixels) {
  UseProfile("preferred_buffer = 16384\nmin_buffer = 1024\n");
  KVGlobalSettings().SetTwainTransferBufferSize(16384);
  KVGlobalSettings().SetTwainCompatibilityOptions({});
  params.SetUseMemoryHandle(false);
  const InchFrame frame{1, 1, 3.01, 3};
  Request(150, twain::TWPT_RGB, 24, frame);
  ASSERT_TRUE(Acquire());
  ASSERT_EQ(bitmap.Width(), 301);
  EXPECT_EQ(ColourDifference(Expected(150, twain::TWPT_RGB, 24, frame), bitmap), "");
  for (int32_t y = 0; y < bitmap.Height(); ++y) ASSERT_EQ(bitmap.Scanline(y)[903], 0) << y;
  // Most strips' memory lies in the image: all but the first and the last few.
  int inImage = 0, strips = 0;
  const auto* begin = bitmap.Scanline(0);
  const auto* end = begin + size_t(bitmap.RowLen()) * bitmap.Height();
  for (const std::string& entry : trace.Entries()) {
    const size_t at = entry.find("SrcPtr=");
    if (entry.rfind("CopyBuffer : ", 0) != 0 || at == std::string::npos) continue;
    ++strips;
    const auto* p =
        reinterpret_cast<const uint8_t*>(std::stoull(entry.substr(at + 7), nullptr, 16));
    if (p >= begin && p < end) ++inImage;
  }
  EXPECT_GE(inImage, strips - 3) << strips << " strips";
  EXPECT_GT(inImage, 10);
}

}  // namespace
}  // namespace korvel::test
