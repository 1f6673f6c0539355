// korvel-scan over the virtual scanner's feeder: every page holds the chart's
// pixels of its sheet (and side), as the device model computes them.
#include <filesystem>

#include "pdf_readers.h"
#include "virtual_feeder_fixture.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

// mode is the text given to --mode; pixelType and bitsPerPixel are the TWAIN values the chart is
// computed with, so the three must describe the same kind of image.
struct ModeCase {
  const char* name;
  const char* mode;
  uint16_t pixelType;
  uint16_t bitsPerPixel;
};

// Found by googletest through argument-dependent lookup, so it has to stay in ModeCase's
// namespace; without it a failing case is shown as raw bytes.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

// TEST_P and TEST_F cases share this class, but GetParam() has a value just in the TEST_P one. A
// TEST_F body has to name its mode and pixel type itself.
class VirtualFeederTest : public VirtualFeederFixture,
                          public ::testing::WithParamInterface<ModeCase> {};

// Runs once for each entry of kModes. File names count from 1 and the chart's sheets from 0, so
// p1.pnm is compared with sheet 0 and p3.pnm with sheet 2.
TEST_P(VirtualFeederTest, EachPageHoldsItsSheet) {
  AddFeeder("feeder_pages = 3\n");
  const Ran ran = ScanFeederArea(
      {"--source", "ADF", "--mode", GetParam().mode, "--resolution", "75", "--batch=p%d.pnm"});
  ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
  // The exact list also fails on a fourth page or a stray file, and stops the test before a
  // missing page would be read.
  ASSERT_EQ(FilesIn(Work()), (std::vector<std::string>{"p1.pnm", "p2.pnm", "p3.pnm"}));
  for (int sheet = 0; sheet < 3; ++sheet) {
    const std::string name = "p" + std::to_string(sheet + 1) + ".pnm";
    // Side 0 is the front. The resolution is left at CompareWithChart's default of 75, which has
    // to match the --resolution asked for above.
    EXPECT_EQ(CompareWithChart(ReadFile(Work() / name), sheet, 0, GetParam().pixelType,
                               GetParam().bitsPerPixel),
              "")
        << name;
  }
}

// The depth is per pixel, not per sample: colour is three samples of 8 bits, hence 24.
const ModeCase kModes[] = {{"Color", "Color", twain::TWPT_RGB, 24},
                           {"Gray", "Gray", twain::TWPT_GRAY, 8},
                           {"Lineart", "Lineart", twain::TWPT_BW, 1}};

// The name becomes part of the test's name, so it must be unique here and hold letters and digits
// without spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(Modes, VirtualFeederTest, ::testing::ValuesIn(kModes),
                         [](const auto& p) { return std::string(p.param.name); });

// The demonstration device with a feeder, by its own profile as installed:
// a batch gives its two sheets, each the chart's.
TEST_F(VirtualFeederTest, TheDemonstrationFeederGivesTheChartOfEachSheet) {
  // UseProfile also sets fProfile, from which CompareWithChart computes the chart; a profile
  // written to the sources' folder by other means would leave the comparison with the wrong
  // device.
  UseProfile("2_office.profile", ReadFile(KORVEL_DEMO_FEEDER_PROFILE));
  // Done before the scan, so the image is in place when the command starts. copy_file throws if
  // the target already exists.
  fs::copy_file(KORVEL_DEMO_GLASS_IMAGE,
                fs::path(fEnv.SourcesDirectory()) / "korvel_virtual" / "demo_document.png");
  std::vector<std::string> arguments{"-d",
                                     "Korvel Demo Office Scanner",
                                     "--source",
                                     "ADF",
                                     "--mode",
                                     "Color",
                                     "--resolution",
                                     "100",
                                     "-b"};
  // ScanFeederArea would name kFeederDevice, which is not this profile's device, so the area is
  // appended by hand.
  arguments.insert(arguments.end(), kArea.begin(), kArea.end());
  const Ran ran = Scan(arguments);
  ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
  ASSERT_EQ(FilesIn(Work()), (std::vector<std::string>{"out1.pnm", "out2.pnm"}));
  for (int sheet = 0; sheet < 2; ++sheet) {
    const std::string name = "out" + std::to_string(sheet + 1) + ".pnm";
    // The last argument repeats the 100 dpi of the request. With the default of 75 the expected
    // image would be 150 x 75 pixels instead of 200 x 100.
    EXPECT_EQ(CompareWithChart(ReadFile(Work() / name), sheet, 0, twain::TWPT_RGB, 24, 100), "")
        << name;
  }
}

// Both sides of a sheet come before the next sheet: front and back of sheet 0, then front and back
// of sheet 1, which makes four files of two sheets.
TEST_F(VirtualFeederTest, DuplexGivesBothSidesOfEachSheet) {
  AddFeeder("feeder_pages = 2\nduplex = 1pass\n");
  const Ran ran =
      ScanFeederArea({"--source", "Duplex", "--mode", "Color", "--resolution", "75", "-b"});
  ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
  ASSERT_EQ(FilesIn(Work()),
            (std::vector<std::string>{"out1.pnm", "out2.pnm", "out3.pnm", "out4.pnm"}));
  for (int page = 0; page < 4; ++page) {
    const std::string name = "out" + std::to_string(page + 1) + ".pnm";
    // Two pages a sheet: page 2, written as out3.pnm, is sheet 2 / 2 = 1 and side 2 % 2 = 0, the
    // front of the second sheet.
    EXPECT_EQ(CompareWithChart(ReadFile(Work() / name), page / 2, page % 2, twain::TWPT_RGB, 24),
              "")
        << name;
  }
}

// With one document named by -o, the batch leaves a single file instead of one a page.
TEST_F(VirtualFeederTest, OnePdfHasAPageOfTheRealSizeForEachSheet) {
  AddFeeder("feeder_pages = 3\n");
  const Ran ran =
      ScanFeederArea({"--source", "ADF", "--resolution", "75", "-b", "-o", "stack.pdf"});
  ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
  EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{"stack.pdf"});
  // PDF sizes are in points, 72 to the inch, so two inches by one is 144 x 72. The 150 x 75 pixels
  // of the scan must not show up as the page size.
  EXPECT_EQ(PdfPages(Work() / "stack.pdf"), std::vector<PdfPageSize>(3, {144, 72}));
}

// -v says each page and the finished document, its count in plain words.
TEST_F(VirtualFeederTest, VerboseSaysEachPageAndTheFinishedDocument) {
  const struct {
    int pages;
    const char* said;
  } cases[] = {
      {1, "korvel-scan: page 1 added to stack.pdf\nkorvel-scan: stack.pdf complete with 1 page\n"},
      {2,
       "korvel-scan: page 1 added to stack.pdf\nkorvel-scan: page 2 added to stack.pdf\n"
       "korvel-scan: stack.pdf complete with 2 pages\n"},
  };
  for (const auto& c : cases) {
    AddFeeder("feeder_pages = " + std::to_string(c.pages) + "\n");
    const Ran ran =
        ScanFeederArea({"--source", "ADF", "--resolution", "75", "-b", "-v", "-o", "stack.pdf"});
    ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
    // Standard error is compared whole, so an extra line fails as well as a missing one, and a
    // single page must be counted as "1 page".
    EXPECT_EQ(ran.err, c.said);
  }
}

// paper_jam_page counts from 1: with 2 the first sheet comes through and the second does not. Exit
// code 2 sets a scan that failed apart from a request that was refused, which ends with 1.
TEST_F(VirtualFeederTest, AJamKeepsThePagesBeforeItAndEndsWithAScanError) {
  AddFeeder("feeder_pages = 3\npaper_jam_page = 2\n");
  const Ran ran = ScanFeederArea({"--source", "ADF", "--mode", "Gray", "--resolution", "75", "-b"});
  EXPECT_EQ(ran.exit, (ChildExit{false, 2})) << ran.err;
  EXPECT_NE(ran.err.find("jam"), std::string::npos) << ran.err;
  ASSERT_EQ(FilesIn(Work()), std::vector<std::string>{"out1.pnm"});
  EXPECT_EQ(CompareWithChart(ReadFile(Work() / "out1.pnm"), 0, 0, twain::TWPT_GRAY, 8), "");
  // The page the jam cut off must not leave its temporary file behind.
  EXPECT_EQ(FilesIn(Temporary()), std::vector<std::string>{});
}

// The jam on the third sheet must still leave a finished PDF that can be read, holding the two
// sheets before it.
TEST_F(VirtualFeederTest, AJamEndsOneDocumentWithThePagesBeforeIt) {
  AddFeeder("feeder_pages = 3\npaper_jam_page = 3\n");
  const Ran ran =
      ScanFeederArea({"--source", "ADF", "--resolution", "75", "-b", "-o", "stack.pdf"});
  EXPECT_EQ(ran.exit, (ChildExit{false, 2})) << ran.err;
  ASSERT_EQ(FilesIn(Work()), std::vector<std::string>{"stack.pdf"});
  EXPECT_EQ(PdfPages(Work() / "stack.pdf").size(), 2u);
  EXPECT_EQ(FilesIn(Temporary()), std::vector<std::string>{});
}

// The output file named by -o must not appear when no page arrives, not even as an empty document.
TEST_F(VirtualFeederTest, AnEmptyFeederIsAScanError) {
  AddFeeder("feeder_pages = 0\n");
  const Ran ran = Scan({"-d", kFeederDevice, "--source", "ADF", "-b", "-o", "stack.pdf"});
  EXPECT_EQ(ran.exit, (ChildExit{false, 2})) << ran.err;
  EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{});
}

// AddFeeder's profile offers 75 and 150, so 100 lies between them and is refused instead of
// rounded. The message has to hold the value asked for and the list to choose from.
TEST_F(VirtualFeederTest, AResolutionNotOfferedIsRefusedWithWhatIsOffered) {
  AddFeeder("feeder_pages = 1\n");
  const Ran ran = ScanFeederArea(
      {"--source", "ADF", "--mode", "Gray", "--resolution", "100", "-o", "page.pnm"});
  EXPECT_EQ(ran.exit, (ChildExit{false, 1})) << ran.err;
  EXPECT_NE(ran.err.find("100"), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("75, 150"), std::string::npos) << ran.err;
  EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{});
}

// A corner on or beyond the edge of the source's area leaves nothing to
// scan when the side is left to the source.
TEST_F(VirtualFeederTest, ACornerBeyondTheAreaIsRefusedByItsOption) {
  AddFeeder("feeder_pages = 1\n");
  // The second case gives a width, which does not help: the height is still left to the source,
  // and the top corner is what leaves none. The expected text stops before the limit, so the cases
  // do not depend on the exact size of the area.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-l", "1000"}, "-l 1000 mm is not offered by the source (it offers less than "},
      {{"-t", "1000", "-x", "10"}, "-t 1000 mm is not offered by the source (it offers less than "},
  };
  for (const auto& [corner, refusal] : cases) {
    std::vector<std::string> arguments{"-d", kFeederDevice, "--source", "ADF", "-o", "page.pnm"};
    // ScanFeederArea would add its own corner and sides to the ones under test.
    arguments.insert(arguments.end(), corner.begin(), corner.end());
    const Ran ran = Scan(arguments);
    EXPECT_EQ(ran.exit, (ChildExit{false, 1})) << ran.err;
    EXPECT_NE(ran.err.find(refusal), std::string::npos) << ran.err;
    EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{});
  }
}

// 90 is 15 away from 75 and 60 away from 150, so 75 is taken. Comparing with the chart at 75 dpi
// shows that the page was really scanned so, not just announced.
TEST_F(VirtualFeederTest, AcceptNearestTakesTheNearestResolutionAndSaysSo) {
  AddFeeder("feeder_pages = 1\n");
  const Ran ran = ScanFeederArea({"--source", "ADF", "--mode", "Gray", "--resolution", "90",
                                  "--accept-nearest", "-p", "-o", "page.pnm"});
  ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
  EXPECT_NE(ran.err.find("90 is not offered; taking 75"), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("Page 1: 100%"), std::string::npos) << ran.err;
  EXPECT_EQ(CompareWithChart(ReadFile(Work() / "page.pnm"), 0, 0, twain::TWPT_GRAY, 8), "");
}

// The dialog is a window: without a display there is nobody to answer it,
// whatever the source would do without one.
TEST_F(VirtualFeederTest, ShowUiWithoutADisplayIsAnError) {
  // The profile is set up for a source whose dialog scans, so a refusal here has to come from the
  // command itself.
  AddFeeder("feeder_pages = 1\nfeeder_enabled = yes\ndialog_action = scan\n");
  const Ran ran = Scan({"-d", kFeederDevice, "--show-ui", "-o", "page.pnm"});
  EXPECT_EQ(ran.exit, (ChildExit{false, 1})) << ran.err;
  EXPECT_EQ(ran.err,
            "korvel-scan: --show-ui needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is "
            "set\n");
  EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{});
  EXPECT_EQ(FilesIn(Temporary()), std::vector<std::string>{});
}

// A display that does not answer: the toolkit would abort the command on
// it, so the command says which one it cannot open, before any page.
TEST_F(VirtualFeederTest, ShowUiOnADisplayThatCannotBeOpenedIsAnError) {
  AddFeeder("feeder_pages = 1\nfeeder_enabled = yes\ndialog_action = scan\n");
  fEnv.SetVariable("DISPLAY", ":65531");
  // An inherited Wayland display could be tried in place of the X one; without it, ':65531' is the
  // display the message has to name.
  fEnv.UnsetVariable("WAYLAND_DISPLAY");
  UseDisplay();
  const Ran ran = Scan({"-d", kFeederDevice, "--show-ui", "-o", "page.pnm"});
  EXPECT_EQ(ran.exit, (ChildExit{false, 1})) << ran.err;
  EXPECT_EQ(ran.err, "korvel-scan: cannot open the display ':65531' for the source's dialog\n");
  EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{});
  EXPECT_EQ(FilesIn(Temporary()), std::vector<std::string>{});
}

// A display that cannot be reached: the toolkit would end the command
// trying to open it.
TEST_F(VirtualFeederTest, WithoutShowUiNothingOfTheGuiStartsWhateverDisplayIsSet) {
  // No --resolution is given below: the profile's own 75 applies, which is also what the
  // comparison assumes.
  AddFeeder("feeder_pages = 1\n");
  fEnv.SetVariable("DISPLAY", ":65531");
  // Both variables name displays that do not exist, so starting the toolkit on either would show
  // as a failed command.
  fEnv.SetVariable("WAYLAND_DISPLAY", "korvel-no-such-display");
  UseDisplay();
  const Ran ran = ScanFeederArea({"--source", "ADF", "--mode", "Gray", "-o", "page.pnm"});
  ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
  EXPECT_EQ(CompareWithChart(ReadFile(Work() / "page.pnm"), 0, 0, twain::TWPT_GRAY, 8), "");
}

TEST_F(VirtualFeederTest, ListsEachSourceWithItsMakerAndFamily) {
  AddFeeder("manufacturer = Acme\nproduct_family = Sheetfed\n");
  const Ran ran = Scan({"-L"});
  ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
  // The device name is the product_name AddFeeder writes. The whole output is compared, so a
  // second source or a further line would fail.
  EXPECT_EQ(ran.out, "device 'Test Feeder' is a Acme Sheetfed\n");
}

// Listing and scanning say it in the same words.
TEST_F(VirtualFeederTest, NoSourceIsAnErrorOfListingAndScanningAlike) {
  // No profile is added, so there is no source at all. The scan names no device, which keeps its
  // error about having no scanner and not about an unknown name.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-L"}, std::vector<std::string>{"-o", "page.pnm"}}) {
    const Ran ran = Scan(arguments);
    EXPECT_EQ(ran.exit, (ChildExit{false, 1})) << arguments[0];
    EXPECT_EQ(ran.out, "") << arguments[0];
    EXPECT_EQ(ran.err, "korvel-scan: no scanner found\n") << arguments[0];
  }
}

}  // namespace
}  // namespace korvel::test
