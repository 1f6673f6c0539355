// Options the source does not offer: an OptionError naming what it offers,
// or with AcceptNearest the nearest offered value, reported and scanned.
#include <gtest/gtest.h>

#include "sdk_fixture.h"

namespace korvel::test {
namespace {

// Runs scan jobs on scanners described by text profiles and checks what becomes of a request the
// scanner cannot meet. Each refused case runs twice: as it is, when Run must throw an OptionError
// before a page reaches the handler, and with AcceptNearest, when one page arrives and Adjustments
// records the change. Further tests use refuse_set for values that are listed but still rejected,
// and compare an accepted request with the expected picture. The texts in the case table follow
// from this profile, so the two must change together.
constexpr const char* kProfile =
    "resolutions = 75, 150, 300\nresolution = 150\npixel_types = gray, rgb\n"
    "bit_depths_gray = 8\nglass_size = 8, 10\n";

struct RefusedCase {
  const char* name;
  ScanOptions options;
  std::string option;
  std::string requested;
  std::string offered;
  // Checked only in the run with AcceptNearest, as offered is only in the run without it.
  std::string chosen;
};

// Builds changed options in one expression, so that a case fits in the table below. The parameter
// is a plain function pointer, so only lambdas without captures can be passed.
ScanOptions With(void (*change)(ScanOptions&)) {
  ScanOptions options;
  change(options);
  return options;
}

class RefusedOptionTest : public SdkFixture, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedOptionTest, IsAnErrorNamingTheOffer) {
  const RefusedCase& c = GetParam();
  AddScanner("Flatbed", kProfile);
  int pages = 0;
  try {
    ScanJob(c.options).Run([&pages](Page&&) { ++pages; });
    ADD_FAILURE() << "scanned";
  } catch (const OptionError& e) {
    EXPECT_EQ(e.Option(), c.option);
    EXPECT_EQ(e.Requested(), c.requested);
    EXPECT_EQ(e.Offered(), c.offered);
  }
  // Counted outside the try block, so a page handed over before the error would be noticed too.
  EXPECT_EQ(pages, 0);
}

TEST_P(RefusedOptionTest, WithAcceptNearestTakesTheNearestAndSaysSo) {
  const RefusedCase& c = GetParam();
  AddScanner("Flatbed", kProfile);
  ScanOptions options = c.options;
  options.AcceptNearest = true;
  ScanJob job(options);
  std::vector<Page> pages;
  job.Run([&pages](Page&& page) { pages.push_back(std::move(page)); });
  // Exactly one entry: options that were met as asked must not be reported.
  ASSERT_EQ(job.Adjustments().size(), 1u);
  EXPECT_EQ(job.Adjustments()[0].Option, c.option);
  EXPECT_EQ(job.Adjustments()[0].Requested, c.requested);
  EXPECT_EQ(job.Adjustments()[0].Chosen, c.chosen);
  ASSERT_EQ(pages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Options, RefusedOptionTest,
    ::testing::Values(RefusedCase{"Resolution", With([](ScanOptions& o) {
                                    // 200 lies 50 from 150 and 100 from 300, so 150 is the
                                    // nearest. The y-resolution is an offered value and therefore
                                    // causes no second adjustment.
                                    o.XResolution = 200;
                                    o.YResolution = 150;
                                  }),
                                  "x-resolution", "200", "75, 150, 300", "150"},
                      RefusedCase{"Mode", With([](ScanOptions& o) { o.Mode = ColorMode::Lineart; }),
                                  "mode", "Lineart", "Color, Gray", "Gray"},
                      RefusedCase{"Depth", With([](ScanOptions& o) {
                                    o.Mode = ColorMode::Gray;
                                    o.Depth = 16;
                                  }),
                                  "depth", "16", "8", "8"},
                      RefusedCase{"Feeder",
                                  With([](ScanOptions& o) { o.Paper = PaperSource::Feeder; }),
                                  "source", "ADF", "Flatbed", "Flatbed"},
                      RefusedCase{"AreaOutside", With([](ScanOptions& o) {
                                    o.XResolution = 75;
                                    // The glass of 8 by 10 inches is 203.2 by 254 mm. The area
                                    // reaches from 200 to 210 mm across, so clipping leaves 203.2
                                    // - 200 = 3.2 mm of width, and the height stays 10.
                                    o.ScanArea = Area{200, 0, 10, 10};
                                  }),
                                  "area", "200,0 10x10 mm", "203.2x254 mm from 0,0",
                                  "200,0 3.2x10 mm"}),
    [](const ::testing::TestParamInfo<RefusedCase>& c) { return std::string(c.param.name); });

TEST(OptionErrorTest, MessageNamesTheOptionTheValueAndTheOffer) {
  const OptionError error("x-resolution", "200", "75, 150, 300");
  EXPECT_STREQ(error.what(),
               "x-resolution 200 is not offered by the source (it offers 75, 150, 300)");
}

class OptionsTest : public SdkFixture {};

TEST_F(OptionsTest, OfferedValuesAreScannedAsAsked) {
  AddScanner("Flatbed", kProfile);
  ScanOptions options;
  options.Mode = ColorMode::Gray;
  // The two resolutions differ, so a mix-up of the axes would show in the page's size and pixels.
  options.XResolution = 75;
  options.YResolution = 300;
  const Area area{10, 20, 30, 40};
  options.ScanArea = area;
  ScanJob job(options);
  std::vector<Page> pages;
  job.Run([&pages](Page&& page) { pages.push_back(std::move(page)); });
  EXPECT_TRUE(job.Adjustments().empty());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].XResolution(), 75);
  EXPECT_EQ(pages[0].YResolution(), 300);
  EXPECT_EQ(pages[0].Layout(), PixelLayout::Gray8);
  const vscan::ScanSource glass{0, nullptr};
  // A frame holds edges in inches while Area holds a corner and a size in millimetres: the right
  // edge is 10 + 30 = 40 and the bottom edge 20 + 40 = 60.
  const vscan::Frame frame{
      vscan::Fixed::FromDouble(10 / kMmPerInch), vscan::Fixed::FromDouble(20 / kMmPerInch),
      vscan::Fixed::FromDouble(40 / kMmPerInch), vscan::Fixed::FromDouble(60 / kMmPerInch)};
  // The closing 1 and 8 are TWPT_GRAY and its bits per pixel.
  const vscan::ExpectedImage expected = vscan::ExpectedScan(
      glass, frame, vscan::Fixed::FromDouble(75), vscan::Fixed::FromDouble(300), 1, 8);
  EXPECT_EQ(Difference(expected, pages[0]), "");
}

TEST_F(OptionsTest, ListedResolutionTheSourceRefusesIsReportedWithTheOneItTakes) {
  // 300 stays in the profile's list, so the refusal appears only when the value is set. That is
  // why the error below offers just 150, the resolution in force, and not the whole list.
  AddScanner("Flatbed", std::string(kProfile) + "refuse_set = ICAP_XRESOLUTION\n");
  ScanOptions options;
  options.XResolution = 300;
  options.YResolution = 150;
  try {
    ScanJob(options).Run([](Page&&) {});
    ADD_FAILURE() << "scanned";
  } catch (const OptionError& e) {
    EXPECT_EQ(e.Option(), "x-resolution");
    EXPECT_EQ(e.Requested(), "300");
    EXPECT_EQ(e.Offered(), "150");
  }
  options.AcceptNearest = true;
  ScanJob job(options);
  std::vector<Page> pages;
  job.Run([&pages](Page&& page) { pages.push_back(std::move(page)); });
  ASSERT_EQ(job.Adjustments().size(), 1u);
  EXPECT_EQ(job.Adjustments()[0].Chosen, "150");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].XResolution(), 150);
}

TEST_F(OptionsTest, ListedModeAndDepthTheSourceRefusesAreReportedWithWhatItTakes) {
  struct Case {
    const char* refused;
    ScanOptions options;
    std::string option, requested, taken;
  };
  ScanOptions gray;
  gray.Mode = ColorMode::Gray;
  ScanOptions deep;
  deep.Mode = ColorMode::Color;
  deep.Depth = 16;
  // Both refusals concern the value being set, so the expected offer is what the source keeps:
  // Color for the mode and 8 for the depth.
  const std::vector<Case> cases{{"ICAP_PIXELTYPE", gray, "mode", "Gray", "Color"},
                                {"ICAP_BITDEPTH", deep, "depth", "16", "8"}};
  for (const Case& c : cases) {
    AddScanner(std::string("Refusing ") + c.refused,
               std::string("pixel_types = gray, rgb\nrefuse_set = ") + c.refused + "\n");
    ScanOptions options = c.options;
    // Scanners added in earlier rounds are still there, so the job has to name the one it means.
    options.Source = std::string("Refusing ") + c.refused;
    try {
      ScanJob(options).Run([](Page&&) {});
      ADD_FAILURE() << c.refused << " scanned";
    } catch (const OptionError& e) {
      EXPECT_EQ(e.Option(), c.option);
      EXPECT_EQ(e.Requested(), c.requested);
      EXPECT_EQ(e.Offered(), c.taken);
    }
  }
}

TEST_F(OptionsTest, AreaWithoutSizeIsRefusedEvenWhenNearestIsAccepted) {
  AddScanner("Flatbed", kProfile);
  ScanOptions options;
  // A width of 0 leaves no area that could be approximated, so AcceptNearest does not help and the
  // job throws.
  options.ScanArea = Area{10, 10, 0, 10};
  options.AcceptNearest = true;
  EXPECT_THROW(ScanJob(options).Run([](Page&&) {}), OptionError);
}

}  // namespace
}  // namespace korvel::test
