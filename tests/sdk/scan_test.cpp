// Scans through the manager and the virtual scanner: each page with the
// chart's pixels, in every mode, from the glass and the feeder.
#include <gtest/gtest.h>

#include <algorithm>

#include "sdk_fixture.h"

namespace korvel::test {
namespace {

class ScanTest : public SdkFixture {
 protected:
  // Run hands over its pages as rvalues, and the callback moves them into a vector that outlives
  // the job. The vector is returned only after Run is back, so a test sees the whole batch at
  // once; an exception from Run passes straight through to the test.
  std::vector<Page> ScanAll(const ScanOptions& options) {
    std::vector<Page> pages;
    ScanJob job(options);
    job.Run([&pages](Page&& page) { pages.push_back(std::move(page)); });
    return pages;
  }

  // In millimetres. The last two values are the size, 38.1 x 25.4 mm or 1.5 x 1 inches, which at
  // the fixture's 100 dpi makes the 150 x 100 pixels that the mode test expects.
  const Area area{25.4, 12.7, 38.1, 25.4};
};

// One row couples what the scan asks for (mode, depth) with what must come back (pixelType, bits,
// layout). The depth counts bits per sample but bits counts them per pixel, so 16-bit colour is
// depth 16 and bits 48.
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
  ScanOptions options = Options(c.mode, area);
  options.Depth = c.depth;
  const std::vector<Page> pages = ScanAll(options);
  // An assertion rather than an expectation, because pages[0] below needs a page to be there.
  ASSERT_EQ(pages.size(), 1u);
  const Page& page = pages[0];
  EXPECT_EQ(page.Layout(), c.layout);
  EXPECT_EQ(page.Number(), 1);
  EXPECT_EQ(page.XResolution(), 100);
  EXPECT_EQ(page.YResolution(), 100);
  EXPECT_EQ(page.Width(), 150);
  EXPECT_EQ(page.Height(), 100);
  // Expected is called without a page number and so takes chart page 0, the glass.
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

struct FeederCase {
  const char* name;
  const char* profile;
  const char* source;  // empty: the manager's default
  ColorMode mode;
  uint16_t pixelType;
  uint16_t bits;
  PaperSource paper;
  int pages;
  // Page i shows chart page chartStep * i + 1: the feeder's sheets are
  // every other chart page, duplex takes both sides of each.
  int chartStep;
};

class ScanFeederTest : public ScanTest, public ::testing::WithParamInterface<FeederCase> {};

TEST_P(ScanFeederTest, PagesArriveOneByOneNumberedWithTheirOwnPixels) {
  const FeederCase& c = GetParam();
  AddScanner("Office", c.profile);
  ScanOptions options = Options(c.mode, area, c.paper);
  options.Source = c.source;
  const std::vector<Page> pages = ScanAll(options);
  // Stops the test on a wrong count, since the loop indexes pages up to c.pages.
  ASSERT_EQ(pages.size(), static_cast<size_t>(c.pages));
  for (int i = 0; i < c.pages; ++i) {
    EXPECT_EQ(pages[i].Number(), i + 1);
    // With a chartStep of 2 the pages show chart pages 1, 3 and 5; with 1 they show 1, 2, 3 and 4.
    // A page delivered twice or out of order therefore differs in its pixels as well as in its
    // number.
    EXPECT_EQ(Difference(Expected(100, c.pixelType, c.bits, area, c.chartStep * i + 1), pages[i]),
              "")
        << "page " << i;
  }
}

// The listing, the reading of what the source offers, the sending and the
// read-back of every option, and the batch: one opening of each.
TEST_F(ScanTest, ScanOpensTheManagerAndTheSourceOnce) {
  AddScanner("Office", "feeder = yes\nfeeder_pages = 2\n");
  ScanOptions options = Options(ColorMode::Gray, area, PaperSource::Feeder);
  options.Source = "Office";
  options.Depth = 8;
  // The job is a local of ScanAll and is gone when the call returns, so the log read next covers
  // its whole life, closing included.
  EXPECT_EQ(ScanAll(options).size(), 2u);
  const std::vector<std::string> log = env.ManagerLogLines();
  // Counts the log lines that contain the text anywhere; a line counts once however often it holds
  // it.
  const auto count = [&log](const std::string& what) {
    return std::count_if(log.begin(), log.end(), [&](const std::string& line) {
      return line.find(what) != std::string::npos;
    });
  };
  EXPECT_EQ(count("opened the manager"), 1) << ::testing::PrintToString(log);
  EXPECT_EQ(count("\"Office\" opened as"), 1) << ::testing::PrintToString(log);
  EXPECT_EQ(count("closed the manager"), 1) << ::testing::PrintToString(log);
}

// The duplex case leaves the source name empty and gets 4 pages from 2 sheets.
INSTANTIATE_TEST_SUITE_P(
    Feeders, ScanFeederTest,
    ::testing::Values(FeederCase{"FeederSheets", "feeder = yes\nfeeder_pages = 3\n", "Office",
                                 ColorMode::Color, 2, 24, PaperSource::Feeder, 3, 2},
                      FeederCase{"DuplexBothSidesOfEachSheet",
                                 "feeder = yes\nfeeder_pages = 2\nduplex = 1pass\n", "",
                                 ColorMode::Gray, 1, 8, PaperSource::Duplex, 4, 1}),
    [](const ::testing::TestParamInfo<FeederCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace korvel::test
