// korvel-scan against SANE's test backend, each page compared with what
// scanimage writes for the same options.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "pdf_readers.h"
#include "pnm_file.h"
#include "scan_command_fixture.h"
#include "tiff_pages.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

// Runs the built command on the test backend and scanimage on the same SANE configuration, then
// compares what the two wrote. Scan or StartScan gives our side, ReferencePage or ScanImage the
// expected one, and ComparePnm returns an empty text when they agree. Settings for the backend
// have to be in place before the run that should see them. The two programs know the device by
// different names, so each gets its own -d. The tests also look into the work and temporary
// folders, because a page left behind or missing there is a failure too.
constexpr const char* kScanimageDevice = "test:0";

class SaneScanCommandTest : public ScanCommandTest {
 protected:
  // Starts with the backend's plain settings. A test that needs others calls UseSaneTestBackend
  // again before its first scan, as the progress and interrupt tests do.
  SaneScanCommandTest() { UseSaneTestBackend(); }

  // scanimage's page for these options (its own spelling of them).
  std::string ReferencePage(std::vector<std::string> arguments) {
    // The device goes in front, so callers pass scan options only. The list is a copy, and the
    // caller's own stays as it was.
    arguments.insert(arguments.begin(), {"-d", kScanimageDevice});
    const Ran ran = ScanImage(arguments);
    // A failing scanimage is reported here, but its output is still returned, so a comparison that
    // fails afterwards may be only a consequence.
    EXPECT_EQ(ran.exit, ChildExit{}) << ran.err;
    return ran.out;
  }
};

struct PageCase {
  const char* name;
  std::vector<std::string> ours;
  // Differs from ours only where the programs spell a mode differently: our Lineart is Gray with a
  // depth of 1 for scanimage.
  std::vector<std::string> scanimage;
};

void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }

class SanePageTest : public SaneScanCommandTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(SanePageTest, WritesThePnmThatScanimageWrites) {
  std::vector<std::string> arguments{"-d", kTestDevice};
  arguments.insert(arguments.end(), GetParam().ours.begin(), GetParam().ours.end());
  const Ran ran = Scan(arguments);
  ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
  EXPECT_EQ(ComparePnm(ReferencePage(GetParam().scanimage), ran.out), "");
  // Without -o the page goes to standard output, so the work folder has to stay empty.
  EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{});
  EXPECT_EQ(FilesIn(Temporary()), std::vector<std::string>{});
}

// Frame joins offset, size and resolution: 30 by 40 mm at 100 dpi is about 118 by 157 pixels, so a
// slip in the conversion from millimetres changes the header that ComparePnm checks.
const PageCase kPages[] = {
    {"Color", {"--mode", "Color", "--resolution", "50"}, {"--mode", "Color", "--resolution", "50"}},
    {"Gray", {"--mode", "Gray", "--resolution", "60"}, {"--mode", "Gray", "--resolution", "60"}},
    {"Lineart",
     {"--mode", "Lineart", "--resolution", "50"},
     {"--mode", "Gray", "--depth", "1", "--resolution", "50"}},
    {"Color16",
     {"--mode", "Color", "--depth", "16", "--resolution", "50"},
     {"--mode", "Color", "--depth", "16", "--resolution", "50"}},
    {"Gray16",
     {"--mode", "Gray", "--depth", "16", "--resolution", "50"},
     {"--mode", "Gray", "--depth", "16", "--resolution", "50"}},
    {"Frame",
     {"--mode", "Color", "--resolution", "100", "-l", "10", "-t", "20", "-x", "30", "-y", "40"},
     {"--mode", "Color", "--resolution", "100", "-l", "10", "-t", "20", "-x", "30", "-y", "40"}},
};

// The case name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, SanePageTest, ::testing::ValuesIn(kPages),
                         [](const auto& p) { return std::string(p.param.name); });

// Both programs spell these options alike, so one list serves both sides and they can't drift
// apart.
const std::vector<std::string> kFeederColour{"--mode", "Color", "--resolution", "50"};

// The test backend's feeder holds ten sheets.
constexpr int kFeederPages = 10;

TEST_F(SaneScanCommandTest, BatchWritesEveryPageOfTheFeederAsScanimageDoes) {
  std::vector<std::string> ours{"-d", kTestDevice, "--source", "ADF", "--batch"};
  ours.insert(ours.end(), kFeederColour.begin(), kFeederColour.end());
  const Ran ran = Scan(ours);
  ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
  std::vector<std::string> theirs{"-d", kScanimageDevice, "--source", "Automatic Document Feeder",
                                  "--batch"};
  theirs.insert(theirs.end(), kFeederColour.begin(), kFeederColour.end());
  const Ran reference = ScanImage(theirs);
  // scanimage ends a batch on the empty feeder with status 0 or 7 by version.
  ASSERT_EQ(FilesIn(Reference()).size(), size_t{kFeederPages}) << reference.err;
  // Comparing the names first shows a missing, extra or misnumbered page. The loop below walks
  // only scanimage's files and would not notice an extra one of ours.
  EXPECT_EQ(FilesIn(Work()), FilesIn(Reference()));
  for (const std::string& name : FilesIn(Reference()))
    EXPECT_EQ(ComparePnm(ReadFile(Reference() / name), ReadFile(Work() / name)), "") << name;
  EXPECT_EQ(FilesIn(Temporary()), std::vector<std::string>{});
}

TEST_F(SaneScanCommandTest, BatchCountsAndNumbersThePagesAsAsked) {
  // Starting at 7 with a count of 3 gives pages 7, 8 and 9, which %02d pads to two digits. The
  // count ends the batch while the feeder still holds sheets.
  const Ran ran = Scan({"-d", kTestDevice, "--source", "ADF", "--batch=page%02d.png",
                        "--batch-start=7", "--batch-count=3", "--resolution", "50"});
  ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
  EXPECT_EQ(FilesIn(Work()), (std::vector<std::string>{"page07.png", "page08.png", "page09.png"}));
}

TEST_F(SaneScanCommandTest, BatchIntoOnePdfHoldsEveryPage) {
  std::vector<std::string> ours{"-d", kTestDevice, "--source", "ADF", "-b", "-o", "stack.pdf"};
  ours.insert(ours.end(), kFeederColour.begin(), kFeederColour.end());
  const Ran ran = Scan(ours);
  ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
  EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{"stack.pdf"});
  std::vector<std::string> theirs{"--source", "Automatic Document Feeder"};
  theirs.insert(theirs.end(), kFeederColour.begin(), kFeederColour.end());
  // Only the width and height of this page are used; the pixels inside the PDF are not compared.
  const std::optional<PnmFile> reference = ReadPnm(ReferencePage(theirs));
  ASSERT_TRUE(reference);
  // Each page at its real size: pixels at 50 dpi, points at 72 an inch.
  const PdfPageSize size{reference->width * 72.0 / 50, reference->height * 72.0 / 50};
  // Checks the number of pages and each size at once. A page 100 pixels wide at 50 dpi, for
  // example, must be 100 * 72 / 50 = 144 points wide.
  EXPECT_EQ(PdfPages(Work() / "stack.pdf"), std::vector<PdfPageSize>(kFeederPages, size));
  EXPECT_EQ(FilesIn(Temporary()), std::vector<std::string>{});
}

TEST_F(SaneScanCommandTest, BatchIntoOneTiffHoldsEveryPageWithItsPixelsAndResolution) {
  std::vector<std::string> ours{"-d", kTestDevice, "--source", "ADF", "--batch=stack.tif"};
  ours.insert(ours.end(), kFeederColour.begin(), kFeederColour.end());
  const Ran ran = Scan(ours);
  ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
  EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{"stack.tif"});
  std::vector<std::string> theirs{"--source", "Automatic Document Feeder"};
  theirs.insert(theirs.end(), kFeederColour.begin(), kFeederColour.end());
  // One reference serves for all ten sheets, since the backend is expected to deliver the same
  // picture each time.
  const std::string reference = ReferencePage(theirs);
  const std::vector<TiffPage> pages = ReadTiffPages((Work() / "stack.tif").string());
  // The loop below would pass on an empty list, so the count has to be settled first.
  ASSERT_EQ(pages.size(), size_t{kFeederPages});
  for (const TiffPage& page : pages) {
    EXPECT_EQ(page.samplesPerPixel, 3);
    EXPECT_EQ(page.bitsPerSample, 8);
    EXPECT_FLOAT_EQ(page.xResolution, 50);
    EXPECT_FLOAT_EQ(page.yResolution, 50);
    // The rows come without a header, and ComparePnm needs a whole PNM file. P6 with 255 fits the
    // three samples of 8 bits checked just above.
    const std::string header =
        "P6\n" + std::to_string(page.width) + " " + std::to_string(page.height) + "\n255\n";
    EXPECT_EQ(ComparePnm(reference, header + page.rows), "");
  }
}

// -p over a device slower than the transfer's buffer (a page of 278 kB that
// the test device sends in pieces 10 ms apart): the percentage moves as the
// rows come, a line for every tenth where standard error is no terminal.
TEST_F(SaneScanCommandTest, ProgressMovesAsTheRowsCome) {
  UseSaneTestBackend({{"read-delay", "true"}, {"read-delay-duration", "10000"}});
  const Ran ran =
      Scan({"-d", kTestDevice, "--mode", "Gray", "--resolution", "150", "-p", "-o", "page.pnm"});
  ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
  std::vector<int> percents;
  const std::regex line("Page 1: (\\d+)%");
  // The iterator keeps referring to ran.err and to the expression, so both must outlive the loop;
  // a temporary in place of either would dangle.
  for (auto it = std::sregex_iterator(ran.err.begin(), ran.err.end(), line);
       it != std::sregex_iterator(); ++it) {
    percents.push_back(std::stoi((*it)[1]));
  }
  // Stops here because back() on an empty vector is undefined.
  ASSERT_FALSE(percents.empty()) << ran.err;
  EXPECT_EQ(percents.back(), 100) << ran.err;
  // At least three values below 100 are wanted, so a display that jumps to 100 once the page is
  // complete fails. The order check after it allows a repeated value but no step back.
  EXPECT_GE(std::count_if(percents.begin(), percents.end(), [](int p) { return p < 100; }), 3)
      << ran.err;
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << ran.err;
}

struct ErrorCase {
  const char* name;
  // Handed to UseSaneTestBackend as further lines of test.conf; an empty map leaves the plain test
  // devices.
  std::map<std::string, std::string> conf;
  std::vector<std::string> arguments;
  // In the table, 1 goes with a request that can't be carried out as given, and 2 with a device
  // that reports trouble during the scan.
  int exitCode;
  std::vector<std::string> said;  // each a part of standard error
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

// Built on ScanCommandTest directly, because each case sets up the backend with its own settings.
class SaneErrorTest : public ScanCommandTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(SaneErrorTest, SaysWhatWentWrongAndLeavesNoFile) {
  UseSaneTestBackend(GetParam().conf);
  const Ran ran = Scan(GetParam().arguments);
  EXPECT_EQ(ran.exit, (ChildExit{false, GetParam().exitCode})) << ran.err;
  for (const std::string& part : GetParam().said)
    EXPECT_NE(ran.err.find(part), std::string::npos) << part << " not in: " << ran.err;
  // The cases that get as far as the device name an output file, so an empty folder shows that no
  // empty or partial file stays behind.
  EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{});
  EXPECT_EQ(FilesIn(Temporary()), std::vector<std::string>{});
}

// Noname begins the names of both devices and is therefore ambiguous. The full name of the first
// also begins the second's, yet it must select the first, as the Jam case and the other tests
// need. The inner quotes of the status codes are part of the value.
const ErrorCase kErrors[] = {
    {"UnknownDevice",
     {},
     {"-d", "Epson", "-o", "x.pnm"},
     1,
     {"'Epson'", "'Noname frontend-tester'", "'Noname frontend-tester (2)'"}},
    {"AmbiguousDevice",
     {},
     {"-d", "Noname", "-o", "x.pnm"},
     1,
     {"'Noname'", "ambiguous", "'Noname frontend-tester'", "'Noname frontend-tester (2)'"}},
    {"RefusedResolution",
     {},
     {"-d", kTestDevice, "--resolution", "5000", "-o", "x.pnm"},
     1,
     {"5000", "1200"}},
    {"UsageError", {}, {"--mode", "Sepia"}, 1, {"invalid argument 'Sepia' for '--mode'"}},
    {"Jam",
     {{"read-status-code", "\"SANE_STATUS_JAMMED\""}},
     {"-d", kTestDevice, "-o", "x.pnm"},
     2,
     {"jam"}},
    {"EmptyFeeder",
     {{"read-status-code", "\"SANE_STATUS_NO_DOCS\""}},
     {"-d", kTestDevice, "--source", "ADF", "-b", "-o", "stack.pdf"},
     2,
     {"feeder"}},
};

INSTANTIATE_TEST_SUITE_P(Errors, SaneErrorTest, ::testing::ValuesIn(kErrors),
                         [](const auto& p) { return std::string(p.param.name); });

// Pages slow enough to interrupt between them.
const std::map<std::string, std::string> kSlowPages{{"read-delay", "true"},
                                                    {"read-delay-duration", "20000"}};

// Waits until `done` holds, at most a minute.
template <typename Condition>
bool Eventually(Condition done) {
  // 6000 turns of 10 ms make up the minute; time spent in the condition comes on top.
  for (int i = 0; i < 6000; ++i) {
    // Tested before the first sleep, so a condition that already holds costs no wait.
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct SignalCase {
  const char* name;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class SaneInterruptTest : public SaneScanCommandTest,
                          public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SaneInterruptTest, KeepsTheFinishedPagesAndNoOtherFile) {
  UseSaneTestBackend(kSlowPages);
  std::vector<std::string> ours{"-d", kTestDevice, "--source", "ADF", "--batch"};
  ours.insert(ours.end(), kFeederColour.begin(), kFeederColour.end());
  auto child = StartScan(ours);
  // The second file shows that there are finished pages to keep. Watching for the child's end as
  // well keeps a run that failed early from using up the minute, and the exit check then reports
  // it.
  ASSERT_TRUE(Eventually([&] { return fs::exists(Work() / "out2.pnm") || child->Ended(); }));
  child->Signal(GetParam().signal);
  const Ran ran = Finished(*child);
  // The usual shell status for a signal: 128 + 2 = 130 for SIGINT, 128 + 15 = 143 for SIGTERM.
  EXPECT_EQ(ran.exit, (ChildExit{false, 128 + GetParam().signal})) << ran.err;
  std::vector<std::string> theirs{"--source", "Automatic Document Feeder"};
  theirs.insert(theirs.end(), kFeederColour.begin(), kFeederColour.end());
  const std::string reference = ReferencePage(theirs);
  const std::vector<std::string> kept = FilesIn(Work());
  ASSERT_GE(kept.size(), 2u);
  // All ten pages would mean that the signal came too late to interrupt anything.
  ASSERT_LT(kept.size(), size_t{kFeederPages});
  for (size_t i = 0; i < kept.size(); ++i) {
    // FilesIn sorts by name, which would put out10.pnm before out2.pnm. With fewer than ten files
    // the order by name is also the order by number, so this finds gaps.
    EXPECT_EQ(kept[i], "out" + std::to_string(i + 1) + ".pnm");
    // A page cut off by the signal would differ from the reference, so what is kept must be whole.
    EXPECT_EQ(ComparePnm(reference, ReadFile(Work() / kept[i])), "") << kept[i];
  }
  EXPECT_EQ(FilesIn(Temporary()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, SaneInterruptTest,
                         ::testing::Values(SignalCase{"SigInt", SIGINT},
                                           SignalCase{"SigTerm", SIGTERM}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SaneScanCommandTest, InterruptEndsOneDocumentWithTheFinishedPages) {
  UseSaneTestBackend(kSlowPages);
  // The -v is needed by the wait below, which looks for the message that a page was added. With a
  // single document there is no second file whose appearance could be watched.
  std::vector<std::string> ours{"-d", kTestDevice, "--source", "ADF",
                                "-b", "-v",        "-o",       "stack.pdf"};
  ours.insert(ours.end(), kFeederColour.begin(), kFeederColour.end());
  auto child = StartScan(ours);
  ASSERT_TRUE(Eventually([&] {
    // Read while the child still runs, so the text may end anywhere; the search is simply repeated
    // until the whole message is there.
    return ScanErrors().find("page 2 added to stack.pdf") != std::string::npos || child->Ended();
  }));
  child->Signal(SIGINT);
  const Ran ran = Finished(*child);
  EXPECT_EQ(ran.exit, (ChildExit{false, 130})) << ran.err;
  EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{"stack.pdf"});
  // The pages are counted by reading the document, so it must have been finished properly after
  // the signal. At least the two that were announced have to be in it.
  const auto pages = static_cast<int>(PdfPages(Work() / "stack.pdf").size());
  EXPECT_GE(pages, 2);
  EXPECT_LT(pages, kFeederPages);
  EXPECT_EQ(FilesIn(Temporary()), std::vector<std::string>{});
}

}  // namespace
}  // namespace korvel::test
