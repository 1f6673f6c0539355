// Pages from SANE's test backend through the scanning library: the same
// pixels, layout and size as libsane delivers for the same settings, and the
// progress of a page as its rows come.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "korvel/scan.h"
#include "sane_fixture.h"
#include "sane_reference.h"
#include "twain_test_environment.h"

namespace korvel::test {
namespace {

struct SaneCase {
  const char* name;
  ColorMode mode;
  int depth;
  const char* saneMode;
  PixelLayout layout;
  bool framed;
};

class SdkSaneTest : public ::testing::TestWithParam<SaneCase> {
 protected:
  TwainTestEnvironment env;
};

TEST_P(SdkSaneTest, PageIsLibsanesImage) {
  const SaneCase& c = GetParam();
  env.UseSaneTestBackend(TestBackendConfig());
  std::vector<SaneSetting> settings{
      {"mode", std::string(c.saneMode)}, {"depth", c.depth}, {"resolution", 50.0}};
  ScanOptions options;
  options.Source = kFirstDevice;
  options.Mode = c.mode;
  options.Depth = c.depth;
  options.XResolution = 50;
  if (c.framed) {
    settings.insert(settings.end(),
                    {{"tl-x", 25.4}, {"tl-y", 12.7}, {"br-x", 76.2}, {"br-y", 38.1}});
    options.ScanArea = Area{25.4, 12.7, 50.8, 25.4};
  }
  // Read before the source starts libsane for itself.
  const Image expected = ReadWithLibsane("test:0", settings);
  ASSERT_GT(expected.height, 0);

  std::vector<Page> pages;
  ScanJob(options).Run([&pages](Page&& page) { pages.push_back(std::move(page)); });
  ASSERT_EQ(pages.size(), 1u);
  const Page& page = pages[0];
  EXPECT_EQ(page.Layout(), c.layout);
  ASSERT_EQ(page.Width(), expected.width);
  ASSERT_EQ(page.Height(), expected.height);
  ASSERT_EQ(page.RowBytes(), expected.rowBytes);
  // The bits past a lineart row's width are nobody's pixels.
  const int tail = c.layout == PixelLayout::Lineart1 ? page.Width() % 8 : 0;
  const auto lastMask = static_cast<uint8_t>(tail == 0 ? 0xFF : 0xFF << (8 - tail));
  for (int y = 0; y < page.Height(); ++y) {
    std::vector<uint8_t> got(page.Row(y).begin(), page.Row(y).end());
    const uint8_t* row = expected.data.data() + size_t{expected.rowBytes} * y;
    std::vector<uint8_t> want(row, row + expected.rowBytes);
    got.back() &= lastMask;
    want.back() &= lastMask;
    ASSERT_EQ(got, want) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SdkSaneTest,
    ::testing::Values(SaneCase{"Color", ColorMode::Color, 8, "Color", PixelLayout::Rgb8, false},
                      SaneCase{"Color16", ColorMode::Color, 16, "Color", PixelLayout::Rgb16, false},
                      SaneCase{"Gray", ColorMode::Gray, 8, "Gray", PixelLayout::Gray8, false},
                      SaneCase{"Gray16", ColorMode::Gray, 16, "Gray", PixelLayout::Gray16, false},
                      SaneCase{"Lineart", ColorMode::Lineart, 1, "Gray", PixelLayout::Lineart1,
                               false},
                      SaneCase{"Frame", ColorMode::Color, 8, "Color", PixelLayout::Rgb8, true}),
    [](const ::testing::TestParamInfo<SaneCase>& c) { return std::string(c.param.name); });

// A device slower than the transfer's buffer (a page of 278 kB at 150 dpi
// in grey, which the test device sends in pieces 10 ms apart, 0.6 s in
// all): the page's percentage rises as the rows come, not only at its end.
TEST(SdkSaneProgressTest, PercentRisesAsTheRowsOfASlowDeviceCome) {
  TwainTestEnvironment env;
  env.UseSaneTestBackend(
      TestBackendConfig({{"read-delay", "true"}, {"read-delay-duration", "10000"}}));
  ScanOptions options;
  options.Source = kFirstDevice;
  options.Mode = ColorMode::Gray;
  options.XResolution = 150;
  ScanJob job(options);
  std::vector<int> percents;
  job.SetOnProgress([&percents](const Progress& progress) {
    EXPECT_EQ(progress.Page, 1);
    percents.push_back(progress.Percent);
  });
  int pages = 0;
  job.Run([&pages](Page&&) { ++pages; });
  EXPECT_EQ(pages, 1);
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()))
      << ::testing::PrintToString(percents);
  std::set<int> onTheWay;
  for (const int percent : percents)
    if (percent < 100) onTheWay.insert(percent);
  EXPECT_GE(onTheWay.size(), 3u) << ::testing::PrintToString(percents);
}

}  // namespace
}  // namespace korvel::test
