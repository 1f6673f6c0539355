// How a scan ends: a jam or an empty feeder as a ScanError with the TWAIN
// condition and the source's text, a cancel from another thread, a
// handler's exception, progress on the way.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sdk_fixture.h"

namespace korvel::test {
namespace {

// Drives feeder scans to their different ends and checks what the caller of Run sees. Pages go to
// a handler during Run; a device error, a cancel or the handler's own exception then leaves Run as
// an exception. Pages delivered before that remain delivered, which the tests verify through the
// recorded page numbers or a counter. One job serves for one run only.
class ScanOutcomesTest : public SdkFixture {
 protected:
  static ScanOptions FeederOptions() {
    return Options(ColorMode::Gray, Area{0, 0, 50, 50}, PaperSource::Feeder);
  }

  std::vector<int> numbers;
  // Keeps the number and lets the page go. The lambda points into the fixture, which gtest builds
  // anew for each test, so numbers starts out empty.
  PageHandler collect = [this](Page&& page) { numbers.push_back(page.Number()); };
};

struct FeederErrorCase {
  const char* name;
  const char* profile;
  int condition;
  const char* sourceText;
  const char* what;
  std::vector<int> pagesBefore;
};

class ScanFeederErrorTest : public ScanOutcomesTest,
                            public ::testing::WithParamInterface<FeederErrorCase> {};

TEST_P(ScanFeederErrorTest, DeliversThePagesBeforeItThenCarriesItsCondition) {
  const FeederErrorCase& c = GetParam();
  AddScanner("Office", c.profile);
  ScanJob job(FeederOptions());
  try {
    job.Run(collect);
    ADD_FAILURE() << "no error";
  } catch (const ScanError& e) {
    EXPECT_EQ(e.Condition(), c.condition);
    EXPECT_EQ(e.SourceText(), c.sourceText);
    EXPECT_STREQ(e.what(), c.what);
  }
  // Checked after the catch block, because pages handed over before the error still count: a jam
  // at page 3 leaves 1 and 2.
  EXPECT_EQ(numbers, c.pagesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Feeders, ScanFeederErrorTest,
    ::testing::Values(FeederErrorCase{"Jam",
                                      "feeder = yes\nfeeder_pages = 4\npaper_jam_page = 3\n",
                                      20,  // TWCC_PAPERJAM
                                      "The feeder is jammed",
                                      "scan stopped after page 2: The feeder is jammed",
                                      {1, 2}},
                      FeederErrorCase{"EmptyFeederWithoutPages",
                                      "feeder = yes\nfeeder_pages = 0\n",
                                      29,  // TWCC_NOMEDIA
                                      "There are no pages in the feeder",
                                      "no page scanned: There are no pages in the feeder",
                                      {}}),
    [](const ::testing::TestParamInfo<FeederErrorCase>& c) { return std::string(c.param.name); });

TEST_F(ScanOutcomesTest, PageCountEndsTheBatchEarly) {
  AddScanner("Office", "feeder = yes\nfeeder_pages = 5\n");
  ScanOptions options = FeederOptions();
  // The feeder holds five sheets, so ending after two is due to this limit and not to a lack of
  // paper.
  options.PageCount = 2;
  ScanJob(options).Run(collect);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2}));
}

TEST_F(ScanOutcomesTest, CancelFromAnotherThreadStopsBeforeTheNextPage) {
  AddScanner("Office", "feeder = yes\nfeeder_pages = 50\npreferred_buffer = 4096\n");
  ScanOptions options = FeederOptions();
  // At 300 dpi the 50 mm square is about 590 by 590 bytes in grey, some 85 strips of the 4096-byte
  // buffer. This gives each page many steps in which a cancel can arrive.
  options.XResolution = 300;
  ScanJob job(options);
  // Written by the handler and read by the cancelling thread, hence atomic. That thread waits for
  // two pages, so the join below relies on the scan getting that far.
  std::atomic<int> delivered = 0;
  std::thread canceller([&] {
    while (delivered < 2) std::this_thread::yield();
    job.Cancel();
  });
  EXPECT_THROW(job.Run([&](Page&&) { ++delivered; }), ScanCancelled);
  canceller.join();
  // More than two pages may arrive between the count reaching 2 and the cancel taking effect, so
  // only a range can be checked. Staying below 50 proves that the scan was cut short.
  EXPECT_GE(delivered, 2);
  EXPECT_LT(delivered, 50);
}

TEST_F(ScanOutcomesTest, HandlersExceptionStopsTheScanAndReachesTheCaller) {
  AddScanner("Office", "feeder = yes\nfeeder_pages = 3\n");
  ScanJob job(FeederOptions());
  int calls = 0;
  EXPECT_THROW(job.Run([&](Page&&) {
    ++calls;
    throw std::runtime_error("disk full");
  }),
               std::runtime_error);
  // The feeder still had two sheets, so a single call shows that the scan did not go on after the
  // exception.
  EXPECT_EQ(calls, 1);
}

TEST_F(ScanOutcomesTest, ProgressCountsUpThroughEachPage) {
  // Pages of 4 MiB come in several strips of the engine's 1 MiB buffer.
  AddScanner("Office", "feeder = yes\nfeeder_pages = 2\n");
  ScanOptions options = FeederOptions();
  options.XResolution = 300;
  options.ScanArea = Area{0, 0, 150, 200};
  ScanJob job(options);
  std::vector<Progress> reports;
  job.SetOnProgress([&reports](const Progress& p) { reports.push_back(p); });
  job.Run(collect);
  ASSERT_GT(reports.size(), 4u);
  for (const int page : {1, 2}) {
    // Starts again at -1 for each page, since the percentage drops back when a new page begins.
    // Equal neighbours are allowed, falling ones are not.
    int last = -1;
    for (const Progress& p : reports) {
      if (p.Page != page) continue;
      EXPECT_GE(p.Percent, last);
      last = p.Percent;
    }
    EXPECT_EQ(last, 100) << "page " << page;
  }
}

TEST_F(ScanOutcomesTest, JobRunsOnce) {
  AddScanner("Flatbed");
  // The braces matter: with ScanOptions() in their place, the line would declare a function.
  ScanJob job(ScanOptions{});
  job.Run(collect);
  // The second call is the caller's mistake and not a scan result, so it is a std::logic_error
  // even though the first run went well.
  EXPECT_THROW(job.Run(collect), std::logic_error);
}

TEST_F(ScanOutcomesTest, UnknownSourceIsADeviceErrorNamingTheOthers) {
  AddScanner("Flatbed");
  ScanOptions options;
  options.Source = "Nothing";
  try {
    ScanJob(options).Run(collect);
    ADD_FAILURE() << "scanned";
  } catch (const DeviceError& e) {
    EXPECT_EQ(e.Candidates(), (std::vector<std::string>{"Flatbed"}));
  }
}

}  // namespace
}  // namespace korvel::test
