// The I/O component's acquire entry through the built manager and virtual
// scanner: the image written in place, the notices, resolution equalising,
// the modeless guard, worker threads and the device-list dialog.
#include "acquire/korvel_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "acquire_fixture.h"
#include "rtl/exceptions.h"
#include "sources/virtual/device/expect.h"
#include "test_view.h"
#include "twain/parameters/twain_params.h"

namespace korvel::test {
namespace {

using namespace std::chrono_literals;

// A flatbed whose whole-area frame is the scan; the chart is what it delivers.
constexpr const char* kFrame = "frame = 0.25, 0.5, 1.25, 0.9\n";

// The chart's 24-bit scan under frame at the resolutions, as the engine
// stores it.
vscan::ExpectedImage ExpectedColourScan(const std::string& frameLine, double xdpi, double ydpi) {
  // Parses the same frame line that the scanner under test gets, so the expected picture and the
  // scan start from one description.
  auto profile = vscan::ParseProfile("product_name = Flatbed\n" + frameLine, "expected.profile");
  EXPECT_TRUE(profile.ok()) << profile.error();
  const vscan::Frame frame = profile.value().InitialFrame(false);
  // First the picture as the source would deliver it, then its conversion to the layout of a
  // 24-bit engine bitmap.
  return vscan::ConvertForDestination(
      vscan::ExpectedScan(profile.value(), frame, vscan::Fixed::FromDouble(xdpi),
                          vscan::Fixed::FromDouble(ydpi), twain::TWPT_RGB, 24),
      vscan::DestFormat::kv24RGB);
}

// Gives no value when size and pixels agree, so tests compare the result with std::nullopt and a
// failure prints the first difference. Rows are fetched through Scanline, which keeps the
// comparison independent of how the bitmap arranges them in memory.
std::optional<std::string> DifferenceFrom(const vscan::ExpectedImage& expected,
                                          const TKVBitmap& image) {
  return vscan::FirstDifference(expected, image.Width(), image.Height(),
                                [&image](int32_t y) { return image.Scanline(y); });
}

// Records the notices of one component for the test to check. Each event has a single handler, so
// a test that sets its own after Watch replaces the recording one and its vector stays empty.
class KorvelIOTest : public AcquireFixture {
 protected:
  // Counts what the component raises.
  void Watch(TKorvelIO& io) {
    // The thread is stored with the arguments because the asynchronous test checks where each
    // handler ran.
    io.SetOnAcquireBitmap([this](TKorvelIO*, TKVBitmap* bitmap, int32_t dpiX, int32_t dpiY, bool&) {
      acquired.push_back({bitmap, dpiX, dpiY, std::this_thread::get_id()});
    });
    io.SetOnFinishWork([this](TKorvelIO*) { finished.push_back(std::this_thread::get_id()); });
    io.SetOnProgress([this](void*, int32_t per) { lastProgress = per; });
  }

  struct Acquired {
    // Kept to compare identity with the component's image; the record does not own it.
    TKVBitmap* bitmap;
    int32_t dpiX;
    int32_t dpiY;
    std::thread::id thread;
  };
  std::vector<Acquired> acquired;
  std::vector<std::thread::id> finished;
  // -1 stands for no progress reported, distinct from a real 0.
  int32_t lastProgress = -1;
};

// With no view the component scans into a bitmap of its own, and the pointer taken before the call
// must still be the image afterwards. The two resolutions differ so that swapped axes would show
// in the picture and in both dpi checks.
TEST_F(KorvelIOTest, AcquireWritesTheScanIntoTheComponentsOwnImage) {
  AddScanner("1", "Flatbed", kFrame);
  TKorvelIO io(nullptr);
  Watch(io);
  TKVBitmap* const image = io.IEBitmap();
  io.AcquireParams().SetXResolution(150);
  io.AcquireParams().SetYResolution(75);
  io.AcquireParams().SetVisibleDialog(false);

  ASSERT_TRUE(io.Acquire(false)) << io.TwainParams().LastErrorStr;

  EXPECT_EQ(io.IEBitmap(), image) << "written in place";
  EXPECT_EQ(DifferenceFrom(ExpectedColourScan(kFrame, 150, 75), *image), std::nullopt);
  EXPECT_EQ(io.Params().DpiX(), 150);
  EXPECT_EQ(io.Params().DpiY(), 75);
  ASSERT_EQ(acquired.size(), 1u);
  EXPECT_EQ(acquired[0].bitmap, image);
  EXPECT_EQ(acquired[0].dpiX, 150);
  EXPECT_EQ(acquired[0].dpiY, 75);
  EXPECT_EQ(finished.size(), 1u);
  EXPECT_EQ(lastProgress, 100);
  EXPECT_EQ(io.ProgressTask(), kvtUnknown);
}

// With a view attached, the component works on the view's bitmap and parameters instead of its
// own. No resolution is set, so the expected picture uses 100 dpi on both axes.
TEST_F(KorvelIOTest, AttachedViewGetsTheImageAndTheNotices) {
  AddScanner("1", "Flatbed", kFrame);
  TestView view;
  TKorvelIO io(&view);
  io.AttachView(view);
  Watch(io);
  io.AcquireParams().SetVisibleDialog(false);
  io.Params().SetFilename("old.bmp");
  // Replaces the handler from Watch in order to place the event among the view's notices: it comes
  // after the start and before the update, while the acquisition task is still current.
  io.SetOnAcquireBitmap([&](TKorvelIO* sender, TKVBitmap*, int32_t, int32_t, bool&) {
    EXPECT_EQ(sender->ProgressTask(), kvtAcquisition);
    view.Record("acquired");
  });

  ASSERT_TRUE(io.Acquire(true));

  EXPECT_EQ(io.IEBitmap(), &view.Bitmap());
  EXPECT_EQ(&io.Params(), &view.IOParams());
  EXPECT_EQ(DifferenceFrom(ExpectedColourScan(kFrame, 100, 100), view.Bitmap()), std::nullopt);
  EXPECT_EQ(view.IOParams().DpiX(), 100);
  EXPECT_EQ(view.IOParams().Filename(), "") << "reset first";
  EXPECT_EQ(view.Events(), (std::vector<std::string>{"start", "acquired", "update", "end"}));
}

// The focus is checked to be empty first, so finding it on the view's window afterwards is the
// effect of the acquisition.
TEST_F(KorvelIOTest, AcquisitionGivesTheKeyboardFocusBackToTheViewsWindow) {
  AddScanner("1", "Flatbed", kFrame);
  TestView view;
  TKorvelIO io(&view);
  io.AttachView(view);
  io.AcquireParams().SetVisibleDialog(false);
  ASSERT_EQ(GetFocus(), nullptr);

  ASSERT_TRUE(io.Acquire(false)) << io.TwainParams().LastErrorStr;

  EXPECT_EQ(GetFocus(), view.Handle());
}

// The profile makes enabling the source fail. No image event is raised and the bitmap stays empty,
// but the view still gets its update and end, so code waiting for the end of work is not left
// hanging.
TEST_F(KorvelIOTest, FailedAcquisitionStillRefreshesAndEnds) {
  AddScanner("1", "Broken", "fail_enable = yes\n");
  TestView view;
  TKorvelIO io(&view);
  io.AttachView(view);
  Watch(io);

  EXPECT_FALSE(io.Acquire(false));

  EXPECT_TRUE(acquired.empty());
  EXPECT_EQ(view.Events(), (std::vector<std::string>{"start", "update", "end"}));
  EXPECT_EQ(finished.size(), 1u);
  EXPECT_NE(io.TwainParams().LastError, 0);
  EXPECT_TRUE(view.Bitmap().IsEmpty());
}

// The handler's exception passes through Acquire to its caller. Compared with a failed scan the
// update is missing too, but the end notice, the finish event and the reset of the progress task
// still happen on the way out.
TEST_F(KorvelIOTest, ErrorInTheAcquiredEventSkipsTheRefreshButNotTheEnd) {
  AddScanner("1", "Flatbed", kFrame);
  TestView view;
  TKorvelIO io(&view);
  io.AttachView(view);
  Watch(io);
  io.AcquireParams().SetVisibleDialog(false);
  io.SetOnAcquireBitmap(
      [](TKorvelIO*, TKVBitmap*, int32_t, int32_t, bool&) { throw EKVException("handler"); });

  EXPECT_THROW(io.Acquire(false), EKVException);
  EXPECT_EQ(view.Events(), (std::vector<std::string>{"start", "end"}));
  EXPECT_EQ(finished.size(), 1u);
  EXPECT_EQ(io.ProgressTask(), kvtUnknown);
}

// One acquisition at a time: while the modeless one is open, a second open is refused, and Acquire
// leaves the view without notices or image. Closing raises the close event once and lets Acquire
// scan again.
TEST_F(KorvelIOTest, AcquireWhileAModelessAcquisitionIsOpenDoesNothing) {
  AddScanner("1", "Flatbed", kFrame);
  TestView view;
  TKorvelIO io(&view);
  io.AttachView(view);
  int closed = 0;
  io.SetOnAcquireClose([&](TKorvelIO*) { ++closed; });

  ASSERT_TRUE(io.TwainAcquireOpen()) << io.TwainParams().LastErrorStr;
  EXPECT_FALSE(io.TwainAcquireOpen()) << "one at a time";
  // True here does not mean that a scan took place; the empty event list and bitmap below show
  // that the call did nothing.
  EXPECT_TRUE(io.Acquire(false));
  EXPECT_TRUE(view.Events().empty());
  EXPECT_TRUE(view.Bitmap().IsEmpty());

  io.TwainAcquireClose();
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(io.Acquire(false)) << io.TwainParams().LastErrorStr;
  EXPECT_FALSE(view.Bitmap().IsEmpty());
}

// A scanner is available, so the missing view is the reason for the refusal.
TEST_F(KorvelIOTest, ModelessOpenNeedsAView) {
  AddScanner("1", "Flatbed");
  TKorvelIO io(nullptr);
  EXPECT_FALSE(io.TwainAcquireOpen());
}

// One row: the frame line, the size it gives at unequal resolutions, and the size and common dpi
// expected after equalising.
struct AdjustCase {
  const char* frame;
  int32_t width, height;        // as scanned at 300 x 150 dpi
  int32_t newWidth, newHeight;  // after equalising
  int32_t dpi;
};

// The side with fewer pixels is resampled to the other axis's resolution. 1000 x 500 at 300 x 150
// dpi gets its height doubled, 500 * 300 / 150 = 1000, and ends at 300 dpi. 500 x 1000 gets its
// width halved, 500 * 150 / 300 = 250, and ends at 150 dpi, so equalising can also lower a
// resolution.
TEST_F(KorvelIOTest, AutoAdjustDPIResamplesTheShorterSidesAxis) {
  const AdjustCase cases[] = {
      {"frame = 0, 0, 3.333333, 3.333333\n", 1000, 500, 1000, 1000, 300},
      {"frame = 0, 0, 1.666667, 6.666667\n", 500, 1000, 250, 1000, 150},
  };
  int n = 0;
  for (const AdjustCase& c : cases) {
    // Filtering must not affect size or dpi, so both settings share the checks; the pixels are
    // compared for the unfiltered one alone.
    for (const bool filtered : {false, true}) {
      const std::string name = "Case " + std::to_string(n++);
      SCOPED_TRACE(name);
      AddScanner(name, name, c.frame);
      TKorvelIO io(nullptr);
      ASSERT_TRUE(io.SetAcquireSource(kvaTwain, TKVVariant(name)));
      io.SetAutoAdjustDPI(true);
      io.SetFilteredAdjustDPI(filtered);
      TKVAcquireParams& p = io.AcquireParams();
      p.SetVisibleDialog(false);
      p.SetXResolution(300);
      p.SetYResolution(150);
      Watch(io);

      ASSERT_TRUE(io.Acquire(false)) << io.TwainParams().LastErrorStr;

      ASSERT_EQ(acquired.size(), 1u);
      EXPECT_EQ(acquired[0].dpiX, 300) << "the event sees the scan as delivered";
      EXPECT_EQ(acquired[0].dpiY, 150);
      // The vector belongs to the fixture and outlives this turn's component, so it is emptied for
      // the size check of the next one.
      acquired.clear();
      const TKVBitmap& image = *io.IEBitmap();
      EXPECT_EQ(image.Width(), c.newWidth);
      EXPECT_EQ(image.Height(), c.newHeight);
      EXPECT_EQ(image.PixelFormat(), kv24RGB);
      EXPECT_EQ(io.Params().Width(), c.newWidth);
      EXPECT_EQ(io.Params().Height(), c.newHeight);
      EXPECT_EQ(io.Params().DpiX(), c.dpi);
      EXPECT_EQ(io.Params().DpiY(), c.dpi);
      // Holds for the first row only, 1000 == 2 * 500; the second row loses columns instead of
      // gaining rows.
      if (!filtered && c.newHeight == 2 * c.height) {
        // Nearest pixel: every scanned row twice.
        const vscan::ExpectedImage expected = ExpectedColourScan(c.frame, 300, 150);
        // Compares the picture at its scanned height with the odd rows of the result: y = 0 reads
        // row 1 and y = 499 reads row 999, the last.
        EXPECT_EQ(vscan::FirstDifference(expected, c.width, c.height,
                                         [&image](int32_t y) { return image.Scanline(2 * y + 1); }),
                  std::nullopt);
      }
    }
  }
}

// Equalising is off unless asked for: one inch square gives 300 x 150 pixels, and the parameters
// keep both resolutions.
TEST_F(KorvelIOTest, WithoutAutoAdjustTheResolutionsStayAsScanned) {
  AddScanner("1", "Flatbed", "frame = 0, 0, 1, 1\n");
  TKorvelIO io(nullptr);
  io.AcquireParams().SetVisibleDialog(false);
  io.AcquireParams().SetXResolution(300);
  io.AcquireParams().SetYResolution(150);
  ASSERT_TRUE(io.Acquire(false));
  EXPECT_EQ(io.IEBitmap()->Width(), 300);
  EXPECT_EQ(io.IEBitmap()->Height(), 150);
  EXPECT_EQ(io.Params().DpiX(), 300);
  EXPECT_EQ(io.Params().DpiY(), 150);
}

TEST_F(KorvelIOTest, AsyncModeDeliversTheSameImageFromAWorkerThread) {
  AddScanner("1", "Flatbed", kFrame);
  TestView view;
  TKorvelIO io(&view);
  io.AttachView(view);
  Watch(io);
  io.AcquireParams().SetVisibleDialog(false);
  io.SetAsyncMode(true);

  // True says that the work was started; the image is there only after the finish event.
  ASSERT_TRUE(io.Acquire(false));
  // The finish event is posted to the view, so this thread has to process messages for it to
  // arrive. The 60 seconds are an upper limit, not a delay.
  ASSERT_TRUE(view.PumpUntil([&] { return finished.size() == 1; }, 60s));
  io.WaitForAsyncThreads();

  EXPECT_EQ(DifferenceFrom(ExpectedColourScan(kFrame, 100, 100), view.Bitmap()), std::nullopt);
  ASSERT_EQ(acquired.size(), 1u);
  // The image event runs on the worker, so a handler must not assume the view's thread; the finish
  // event and the view's notices do arrive there.
  EXPECT_NE(acquired[0].thread, std::this_thread::get_id());
  EXPECT_EQ(finished[0], std::this_thread::get_id()) << "posted to the view";
  EXPECT_EQ(view.Events(), (std::vector<std::string>{"start", "update", "end"}))
      << "every notice on the view's own thread";
  EXPECT_FALSE(io.Aborting());

  // The engine's resources went with the worker thread; a synchronous scan
  // on this thread works as before.
  io.SetAsyncMode(false);
  EXPECT_TRUE(io.Acquire(false)) << io.TwainParams().LastErrorStr;
}

// The caller has already got its true when the handler throws, so the exception cannot reach it.
// It ends in the worker and shows as Aborting on the component and on its parameters. The notices
// are those of the synchronous case: no update, but the end and the finish event still come.
TEST_F(KorvelIOTest, ErrorInAWorkerThreadBecomesAborting) {
  AddScanner("1", "Flatbed", kFrame);
  TestView view;
  TKorvelIO io(&view);
  io.AttachView(view);
  Watch(io);
  io.AcquireParams().SetVisibleDialog(false);
  io.SetAsyncMode(true);
  io.SetOnAcquireBitmap(
      [](TKorvelIO*, TKVBitmap*, int32_t, int32_t, bool&) { throw std::runtime_error("x"); });

  ASSERT_TRUE(io.Acquire(false));
  ASSERT_TRUE(view.PumpUntil([&] { return finished.size() == 1; }, 60s));
  io.WaitForAsyncThreads();

  EXPECT_TRUE(io.Aborting());
  EXPECT_TRUE(io.AcquireParams().Aborting());
  EXPECT_EQ(view.Events(), (std::vector<std::string>{"start", "end"}));
}

TEST_F(KorvelIOTest, DeviceListDialogShowsEverySourceWithTheSelectedOnePreselected) {
  AddScanner("1", "Zeta Scan");
  AddScanner("2", "Alpha Camera");
  TestView view;
  TKorvelIO io(&view);
  io.AttachView(view);
  ASSERT_TRUE(io.SetAcquireSource(kvaTwain, TKVVariant(std::string("Zeta Scan"))));
  // The row the view answers with: 0 is Alpha Camera in the sorted list, and -1 further down
  // stands for Cancel.
  view.choice = 0;

  // A set with more than TWAIN goes to the view's device list instead of the manager's dialog; the
  // 120 is handed on to the view as the hue.
  EXPECT_TRUE(io.SelectAcquireSource(TKVAcquireApis{kvaTwain, kvaWIA}, 120));

  EXPECT_EQ(view.shownItems,
            (std::vector<std::string>{"Alpha Camera||1||TWN||CAM", "Zeta Scan||0||TWN||SCN"}));
  EXPECT_EQ(view.shownSelected, 1);
  EXPECT_EQ(view.shownHue, 120);
  EXPECT_EQ(io.SelectedAcquireSource().Name, "Alpha Camera");

  view.choice = -1;
  EXPECT_FALSE(io.SelectAcquireSource());
  // The choice made the first time, Alpha Camera, is now the preselected row.
  EXPECT_EQ(view.shownSelected, 0);
  EXPECT_EQ(io.SelectedAcquireSource().Name, "Alpha Camera") << "Cancel changes nothing";
}

// The error is raised before the view is asked to show anything. The try block is there to check
// the message text as well, which EXPECT_THROW would not do.
TEST_F(KorvelIOTest, DeviceListDialogWithoutSourcesRaises) {
  TestView view;
  TKorvelIO io(&view);
  io.AttachView(view);
  try {
    io.SelectAcquireSource();
    ADD_FAILURE() << "no error";
  } catch (const EKVException& e) {
    EXPECT_STREQ(e.what(), "No acquisition devices could be located on your computer");
  }
  EXPECT_TRUE(view.Events().empty()) << "no dialog shown";
}

}  // namespace
}  // namespace korvel::test
