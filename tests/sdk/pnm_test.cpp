// PNM files as scanimage writes them: its header, then P4 with 1 = black,
// P5 and P6 with 16-bit samples big-endian.
#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <iterator>
#include <sstream>

#include "sdk_fixture.h"

namespace korvel::test {
namespace {

using PnmTest = SdkFixture;

// Builds the string byte by byte, so zero bytes are kept; a string made from a plain literal would
// end at the first one.
std::string Bytes(std::initializer_list<int> values) {
  std::string text;
  for (const int v : values) text.push_back(static_cast<char>(v));
  return text;
}

struct PnmCase {
  const char* name;
  PixelLayout layout;
  int width;
  std::string row;  // the page's one row
  std::string file;
};

class PnmLayoutTest : public PnmTest, public ::testing::WithParamInterface<PnmCase> {};

TEST_P(PnmLayoutTest, RowsFollowTheHeaderInScanimagesLayout) {
  const PnmCase& c = GetParam();
  Page page(c.width, 1, c.layout, 300, 300);
  // The copy has no bound of its own: the case's row must be exactly as long as the page's row,
  // for instance 2 bytes for 13 lineart pixels.
  std::copy(c.row.begin(), c.row.end(), page.Row(0).begin());
  std::ostringstream out;
  WritePage(page, out, FileFormat::Pnm);
  EXPECT_EQ(out.str(), c.file);
}

const uint16_t kWord = 0x1234;
// Looks at the byte at the lowest address: 0x34, the low half, comes first on a little-endian
// machine.
const bool kLittle = reinterpret_cast<const uint8_t*>(&kWord)[0] == 0x34;
// 0x1234 in the machine's order, then 0xABCD.
const std::string kNativeWords =
    kLittle ? Bytes({0x34, 0x12, 0xCD, 0xAB}) : Bytes({0x12, 0x34, 0xAB, 0xCD});

// Lineart is inverted on the way out, so 0xF0 0x0F becomes 0x0F 0xF0. Gray16 starts from
// kNativeWords and must give the same file on either kind of machine.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PnmLayoutTest,
    ::testing::Values(
        // 1 = white in the page; the 3 bits past the width stay 0.
        PnmCase{"Lineart", PixelLayout::Lineart1, 13, Bytes({0xF0, 0x0F}),
                "P4\n# SANE data follows\n13 1\n" + Bytes({0x0F, 0xF0})},
        PnmCase{"Gray8", PixelLayout::Gray8, 2, Bytes({0x00, 0xFE}),
                "P5\n# SANE data follows\n2 1\n255\n" + Bytes({0x00, 0xFE})},
        PnmCase{"Gray16", PixelLayout::Gray16, 2, kNativeWords,
                "P5\n# SANE data follows\n2 1\n65535\n" + Bytes({0x12, 0x34, 0xAB, 0xCD})},
        PnmCase{"Rgb8", PixelLayout::Rgb8, 1, Bytes({1, 2, 3}),
                "P6\n# SANE data follows\n1 1\n255\n" + Bytes({1, 2, 3})}),
    [](const ::testing::TestParamInfo<PnmCase>& c) { return std::string(c.param.name); });

TEST_F(PnmTest, ScannedPageWrittenToAFileReadsBackWithTheChartsPixels) {
  AddScanner("Flatbed");
  ScanOptions options;
  options.Mode = ColorMode::Color;
  options.XResolution = 100;
  const Area area{10, 10, 50, 40};
  options.ScanArea = area;
  std::vector<Page> pages;
  ScanJob(options).Run([&pages](Page&& page) { pages.push_back(std::move(page)); });
  ASSERT_EQ(pages.size(), 1u);
  WritePage(pages[0], OutPath("page.pnm"), FileFormat::Pnm);
  EXPECT_EQ(OutFiles(), (std::vector<std::string>{"page.pnm"})) << "no temporary file left";

  // Qt's own reader decodes the file, so a mistake in the writer cannot be cancelled out by a
  // matching one in the test.
  const QImage image(QString::fromStdString(OutPath("page.pnm")));
  ASSERT_FALSE(image.isNull());
  const vscan::ExpectedImage expected = Expected(100, 2, 24, area);
  // The sizes must agree before the loops, which index both images by the expected size.
  ASSERT_EQ(image.width(), expected.width);
  ASSERT_EQ(image.height(), expected.height);
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      // Three bytes per pixel in the order red, green, blue: pixel 2 starts at byte 6.
      const uint8_t* want = expected.Row(y) + 3 * x;
      ASSERT_EQ(image.pixel(x, y), qRgb(want[0], want[1], want[2])) << x << ", " << y;
    }
  }
}

TEST_F(PnmTest, FileThatCannotBeWrittenIsAWriteErrorAndLeavesNothing) {
  const Page page(4, 4, PixelLayout::Gray8, 100, 100);
  // The directory does not exist, so the file cannot be created. The check below would also notice
  // a temporary file left elsewhere in the output directory.
  EXPECT_THROW(WritePage(page, OutPath("missing/page.pnm"), FileFormat::Pnm), WriteError);
  EXPECT_TRUE(OutFiles().empty());
}

}  // namespace
}  // namespace korvel::test
