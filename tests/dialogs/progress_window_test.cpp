// The virtual scanner's indicators while it scans with CAP_INDICATORS true:
// the progress window of a slow scan, its Cancel, and a failure told in it.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTimer>

#include "progress_watcher.h"
#include "vcl/form.h"
#include "vscan_fixture.h"
#include "win/message.h"
#include "win/window.h"

namespace korvel::test {
namespace {

using namespace twain;

// 75 dpi on the glass, 2 ms a row: well above a second.
constexpr char kSlow[] = "resolution = 75\nrow_delay_us = 2000\n";

// Gives each test an active window of the application, which the progress window is expected to
// appear over.
class ProgressWindowTest : public VirtualScannerTest {
 protected:
  void SetUp() override {
    VirtualScannerTest::SetUp();
    fForm.SetCaption("Calling window");
    fForm.Show();
    // Activation arrives through events after Show returns; without the wait a scan could start
    // with no active window to be the parent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(fForm.Widget()));
  }

  TForm fForm{nullptr};
};

// The name becomes the suffix of the generated test, so it has to be unique and made of letters,
// digits or underscores.
struct CancelCase {
  const char* name;
  TW_UINT16 mechanism;
};

class ProgressCancelTest : public ProgressWindowTest,
                           public ::testing::WithParamInterface<CancelCase> {};

TEST_P(ProgressCancelTest, CancelInTheWindowEndsTheTransferAsCancelled) {
  Open(kSlow);
  ASSERT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT16, GetParam().mechanism), TWRC_SUCCESS);
  StartTransfer();
  // Created before the transfer because that call blocks until the scan ends; the watcher's timer
  // fires inside it, while the source processes events.
  Watcher watcher("Cancel");
  const int32_t length = ImageInfo().ImageLength;
  TW_UINT16 rc = 0;
  int32_t rows = 0;
  // A memory transfer arrives in strips, so it can show how far the scan got; for the native one
  // the return code has to do.
  if (GetParam().mechanism == TWSX_MEMORY) {
    rows = MemoryTransfer(8192, true, &rc).height;
  } else {
    NativeTransfer(&rc);
  }
  ASSERT_TRUE(watcher.Seen());
  EXPECT_TRUE(watcher.Texts().contains(kDeviceName)) << watcher.Texts().toStdString();
  EXPECT_EQ(rc, TWRC_CANCEL);
  if (GetParam().mechanism == TWSX_MEMORY) {
    EXPECT_GT(rows, 0) << "the strips before the Cancel arrived";
    // More than none and fewer than the full length shows that the Cancel took effect in mid-scan.
    EXPECT_LT(rows, length);
  }
  EXPECT_EQ(EndTransfer(), 0) << "no sheet after the cancelled one";
  EXPECT_EQ(VisibleDialog(kProgressTitle), nullptr) << "the window goes with the batch";
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, ProgressCancelTest,
                         ::testing::Values(CancelCase{"Memory", TWSX_MEMORY},
                                           CancelCase{"Native", TWSX_NATIVE}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ProgressWindowTest, TheBarCountsTheRowsReceived) {
  Open(kSlow);
  StartTransfer();
  const int32_t length = ImageInfo().ImageLength;
  int maximum = -1;
  int value = -1;
  const QWidget* over = nullptr;
  // The assertion in this callback leaves only the callback. Without a bar, maximum and value keep
  // their -1 and the checks below fail too.
  Watcher watcher(nullptr, [&](QDialog& dialog) {
    over = dialog.parentWidget();
    auto* bar = dialog.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    maximum = bar->maximum();
    value = bar->value();
  });
  TW_UINT16 rc = 0;
  NativeTransfer(&rc);
  EXPECT_EQ(rc, TWRC_XFERDONE);
  ASSERT_TRUE(watcher.Seen());
  EXPECT_EQ(over, fForm.Widget()) << "over the application's active window";
  EXPECT_EQ(maximum, length);
  // The value is the one from the watcher's last look, so it may lie short of the full length even
  // though the scan completed.
  EXPECT_GT(value, 0);
  EXPECT_LE(value, length);
}

TEST_F(ProgressWindowTest, EachSheetOfTheFeederShowsItsPage) {
  Open(std::string(kSlow) + "feeder = yes\nfeeder_pages = 2\nfeeder_enabled = yes\n");
  StartTransfer();
  for (const char* page : {"Page 1", "Page 2"}) {
    // A new watcher for each sheet, since the texts of the first page would otherwise remain if
    // the second showed no window.
    Watcher watcher;
    TW_UINT16 rc = 0;
    NativeTransfer(&rc);
    EXPECT_EQ(rc, TWRC_XFERDONE);
    EXPECT_TRUE(watcher.Texts().contains(page)) << watcher.Texts().toStdString();
    EndTransfer();
  }
}

TEST_F(ProgressWindowTest, TheGlassShowsNoPage) {
  Open(kSlow);
  StartTransfer();
  Watcher watcher;
  TW_UINT16 rc = 0;
  NativeTransfer(&rc);
  // Has to come first: with no window seen the texts are empty, and the check for a missing page
  // number would pass for nothing.
  ASSERT_TRUE(watcher.Seen());
  EXPECT_FALSE(watcher.Texts().contains("Page")) << watcher.Texts().toStdString();
}

TEST_F(ProgressWindowTest, AShortScanShowsNoWindow) {
  // The same scan without the row delay, so it is over too soon for the window to be worth
  // showing.
  Open("resolution = 75\n");
  StartTransfer();
  Watcher watcher;
  TW_UINT16 rc = 0;
  MemoryTransfer(8192, true, &rc);
  EXPECT_EQ(rc, TWRC_XFERDONE);
  EXPECT_FALSE(watcher.Seen());
}

TEST_F(ProgressWindowTest, TheApplicationToldToQuitCancelsTheScan) {
  Open(kSlow);
  StartTransfer();
  // As the main window's close does through the application object; never
  // later than this test.
  const QObject context;
  // Falls in mid-scan: 11.69 inches of glass at 75 dpi are about 876 rows, which at 2 ms each take
  // some 1.75 seconds.
  QTimer::singleShot(700, &context, [] { PostQuitMessage(0); });
  TW_UINT16 rc = 0;
  NativeTransfer(&rc);
  MSG quit{};
  // Removing the message also keeps it from ending a message loop of a later test in the same
  // process.
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
      << "the quit stays for the application's loop";
  EXPECT_EQ(rc, TWRC_CANCEL);
}

TEST_F(ProgressWindowTest, AJamIsToldAndWaitsForOkBeforeTheFailure) {
  Open(std::string(kSlow) + "paper_jam_page = 1\n");
  StartTransfer();
  // The press is needed for the transfer to return, as the source holds the failure back until the
  // message is answered.
  Watcher watcher("OK");
  TW_UINT16 rc = 0;
  MemoryTransfer(8192, true, &rc);
  EXPECT_EQ(rc, TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_PAPERJAM);
  ASSERT_TRUE(watcher.Seen()) << "the failure came without the message";
  EXPECT_TRUE(watcher.Texts().contains("jammed")) << watcher.Texts().toStdString();
}

TEST_F(ProgressWindowTest, AnEmptyFeederIsToldBeforeTheEnablingFails) {
  Open("feeder = yes\nfeeder_pages = 0\nfeeder_enabled = yes\n");
  Watcher watcher("OK");
  // Enabled without the source's dialog, yet the message still appears, and the failure comes from
  // the enabling itself, before a transfer could start.
  EXPECT_EQ(Enable(false), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_NOMEDIA);
  ASSERT_TRUE(watcher.Seen());
  EXPECT_TRUE(watcher.Texts().contains("no paper")) << watcher.Texts().toStdString();
}

TEST_F(ProgressWindowTest, WithoutIndicatorsAJamIsSilent) {
  Open(std::string(kSlow) + "paper_jam_page = 1\n");
  // Set before the source is enabled, while capabilities can still be negotiated.
  ASSERT_EQ(SetOne(CAP_INDICATORS, TWTY_BOOL, 0), TWRC_SUCCESS);
  StartTransfer();
  Watcher watcher;
  TW_UINT16 rc = 0;
  MemoryTransfer(8192, true, &rc);
  EXPECT_EQ(rc, TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_PAPERJAM);
  EXPECT_FALSE(watcher.Seen());
}

}  // namespace
}  // namespace korvel::test
