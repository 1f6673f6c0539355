// Scans through the manager and the virtual scanner: each page with the
// chart's pixels, in every mode, from the glass and the feeder.
#include <gtest/gtest.h>

#include "sdk_fixture.h"

namespace korvel::test {
namespace {

class ScanTest : public SdkFixture {
 protected:
  std::vector<Page> ScanAll(const ScanOptions& options) {
    std::vector<Page> pages;
    ScanJob job(options);
    job.Run([&pages](Page&& page) { pages.push_back(std::move(page)); });
    return pages;
  }

  const Area area{25.4, 12.7, 38.1, 25.4};
};

struct ModeCase {
  const char* name;
  ColorMode mode;
  int depth;
  uint16_t pixelType;
  uint16_t bits;
  PixelLayout layout;
};

class ScanModeTest : public ScanTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ScanModeTest, PageHoldsTheChartsPixelsInItsLayout) {
  const ModeCase& c = GetParam();
  AddScanner("Flatbed");
  ScanOptions options;
  options.Mode = c.mode;
  options.Depth = c.depth;
  options.XResolution = 100;
  options.ScanArea = area;
  const std::vector<Page> pages = ScanAll(options);
  ASSERT_EQ(pages.size(), 1u);
  const Page& page = pages[0];
  EXPECT_EQ(page.Layout(), c.layout);
  EXPECT_EQ(page.Number(), 1);
  EXPECT_EQ(page.XResolution(), 100);
  EXPECT_EQ(page.YResolution(), 100);
  EXPECT_EQ(page.Width(), 150);
  EXPECT_EQ(page.Height(), 100);
  EXPECT_EQ(Difference(Expected(100, c.pixelType, c.bits, area), page), "");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ScanModeTest,
    ::testing::Values(ModeCase{"Color8", ColorMode::Color, 8, 2, 24, PixelLayout::Rgb8},
                      ModeCase{"Color16", ColorMode::Color, 16, 2, 48, PixelLayout::Rgb16},
                      ModeCase{"Gray8", ColorMode::Gray, 8, 1, 8, PixelLayout::Gray8},
                      ModeCase{"Gray16", ColorMode::Gray, 16, 1, 16, PixelLayout::Gray16},
                      ModeCase{"Lineart", ColorMode::Lineart, 1, 0, 1, PixelLayout::Lineart1}),
    [](const ::testing::TestParamInfo<ModeCase>& c) { return std::string(c.param.name); });

TEST_F(ScanTest, FeederPagesArriveOneByOneNumberedWithTheirOwnPixels) {
  AddScanner("Office", "feeder = yes\nfeeder_pages = 3\n");
  ScanOptions options;
  options.Source = "Office";
  options.Mode = ColorMode::Color;
  options.XResolution = 100;
  options.ScanArea = area;
  options.Paper = PaperSource::Feeder;
  const std::vector<Page> pages = ScanAll(options);
  ASSERT_EQ(pages.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pages[i].Number(), i + 1);
    EXPECT_EQ(Difference(Expected(100, 2, 24, area, 2 * i + 1), pages[i]), "") << "page " << i;
  }
}

TEST_F(ScanTest, DuplexGivesBothSidesOfEachSheetInTurn) {
  AddScanner("Office", "feeder = yes\nfeeder_pages = 2\nduplex = 1pass\n");
  ScanOptions options;
  options.Mode = ColorMode::Gray;
  options.XResolution = 100;
  options.ScanArea = area;
  options.Paper = PaperSource::Duplex;
  const std::vector<Page> pages = ScanAll(options);
  ASSERT_EQ(pages.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Difference(Expected(100, 1, 8, area, i + 1), pages[i]), "") << "side " << i;
  }
}

}  // namespace
}  // namespace korvel::test
