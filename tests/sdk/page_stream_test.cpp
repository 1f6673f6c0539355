// The pages of a scan as a range: each page in turn from a loop, the
// scan's error after the pages before it, and a loop left early.
#include <gtest/gtest.h>

#include "sdk_fixture.h"

namespace korvel::test {
namespace {

// Takes pages from a running scan one at a time, by a range loop or by calling Next. Next hands
// out the pages in order, throws the scan's error where the failed page would have come, and
// returns an empty value after that. Destroying the stream ends a scan that still has pages left.
class PageStreamTest : public SdkFixture {
 protected:
  static ScanOptions Feeder() {
    return Options(ColorMode::Color, Area{25.4, 12.7, 38.1, 25.4}, PaperSource::Feeder);
  }
};

TEST_F(PageStreamTest, LoopTakesEachPageWithItsPixels) {
  AddScanner("Office", "feeder = yes\nfeeder_pages = 3\n");
  int count = 0;
  for (Page& page : PageStream(Feeder())) {
    EXPECT_EQ(page.Number(), count + 1);
    // The last argument runs 1, 3, 5 while the page number runs 1, 2, 3.
    EXPECT_EQ(Difference(Expected(100, 2, 24, Feeder().ScanArea.value(), 2 * count + 1), page), "");
    ++count;
  }
  EXPECT_EQ(count, 3);
}

TEST_F(PageStreamTest, ScansErrorComesAfterThePagesBeforeIt) {
  AddScanner("Office", "feeder = yes\nfeeder_pages = 3\npaper_jam_page = 2\n");
  PageStream stream(Feeder());
  ASSERT_TRUE(stream.Next().has_value());
  EXPECT_THROW(stream.Next(), ScanError);
  EXPECT_FALSE(stream.Next().has_value());
}

TEST_F(PageStreamTest, LoopLeftEarlyStopsTheScan) {
  AddScanner("Office", "feeder = yes\nfeeder_pages = 40\n");
  int count = 0;
  {
    // The inner scope matters: the stream must be destroyed before ListSources asks for the
    // engine.
    PageStream stream(Feeder());
    for (Page& page : stream) {
      (void)page;
      if (++count == 2) break;
    }
  }
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ListSources().size(), 1u) << "the engine is free again";
}

TEST_F(PageStreamTest, SecondScanWhileOneRunsIsADeviceErrorAndTheFirstGoesOn) {
  AddScanner("Office", "feeder = yes\nfeeder_pages = 3\n");
  PageStream stream(Feeder());
  ASSERT_TRUE(stream.Next().has_value()) << "the first scan is now inside the engine";
  EXPECT_THROW(ScanJob(Feeder()).Run([](Page&&) {}), DeviceError);
  int rest = 0;
  while (stream.Next()) ++rest;
  EXPECT_EQ(rest, 2);
}

}  // namespace
}  // namespace korvel::test
