// The source's own dialog: its settings edited without a scan and handed
// back as the saved settings block, that block given to a later scan, and
// the dialog's Cancel. Without a display the profile says what the user
// does, and nothing of the GUI starts; nor does it for a scan without the
// dialog, whatever display is set.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "sdk_fixture.h"

namespace korvel::test {
namespace {

using SourceDialogTest = SdkFixture;

TEST_F(SourceDialogTest, SettingsBlockFromTheDialogSetsUpALaterScan) {
  AddScanner("Office", "custom_data = yes\nresolution = 300\n");
  AddScanner("Other", "custom_data = yes\nresolution = 75\n");
  const std::vector<uint8_t> block = EditSourceSettings("Office");
  ASSERT_FALSE(block.empty());

  ScanOptions options;
  options.Source = "Other";
  options.ScanArea = Area{0, 0, 10, 10};
  options.SourceSettings = block;
  std::vector<Page> pages;
  ScanJob(options).Run([&pages](Page&& page) { pages.push_back(std::move(page)); });
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].XResolution(), 300) << "the block's resolution, not the source's own 75";
}

TEST_F(SourceDialogTest, CancelledSettingsDialogIsScanCancelled) {
  AddScanner("Office", "custom_data = yes\nsettings_dialog_action = cancel\n");
  EXPECT_THROW(EditSourceSettings("Office"), ScanCancelled);
}

TEST_F(SourceDialogTest, SourceWithoutASettingsBlockIsADeviceError) {
  AddScanner("Office");
  EXPECT_THROW(EditSourceSettings("Office"), DeviceError);
}

TEST_F(SourceDialogTest, ScanThroughTheDialogDeliversItsPagesAndItsCancelIsScanCancelled) {
  AddScanner("Scan", "dialog_action = scan\n");
  AddScanner("Cancel", "dialog_action = cancel\n");
  ScanOptions options;
  options.ShowDialog = true;
  options.Source = "Scan";
  int pages = 0;
  ScanJob(options).Run([&pages](Page&&) { ++pages; });
  EXPECT_EQ(pages, 1);
  options.Source = "Cancel";
  EXPECT_THROW(ScanJob(options).Run([&pages](Page&&) { ++pages; }), ScanCancelled);
  EXPECT_EQ(pages, 1);
  EXPECT_FALSE(CanShowSourceDialogs());
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

// A display that cannot be reached: the toolkit would end the process
// trying to open it.
TEST_F(SourceDialogTest, ScanWithoutTheDialogStartsNoGuiWhateverDisplayIsSet) {
  AddScanner("Office");
  env.SetVariable("DISPLAY", ":65531");
  env.SetVariable("WAYLAND_DISPLAY", "korvel-no-such-display");
  env.UnsetVariable("QT_QPA_PLATFORM");
  EXPECT_TRUE(CanShowSourceDialogs());
  ScanOptions options;
  options.ScanArea = Area{0, 0, 10, 10};
  std::vector<bool> guiDuringScan;
  ScanJob(options).Run([&guiDuringScan](Page&&) {
    guiDuringScan.push_back(QCoreApplication::instance() != nullptr);
  });
  EXPECT_EQ(guiDuringScan, std::vector<bool>{false});
}

// The toolkit runs on the main thread only: a scan of its own thread (a
// page stream) that would start it for the dialog is refused, saying why.
TEST_F(SourceDialogTest, DialogThatWouldStartTheGuiOffTheMainThreadIsRefused) {
  AddScanner("Office", "dialog_action = scan\n");
  env.SetVariable("DISPLAY", ":65531");
  env.UnsetVariable("QT_QPA_PLATFORM");
  ScanOptions options;
  options.Source = "Office";
  options.ShowDialog = true;
  PageStream stream(options);
  try {
    stream.Next();
    ADD_FAILURE() << "no error";
  } catch (const DeviceError& error) {
    EXPECT_STREQ(error.what(),
                 "the source's dialog can only be shown from the program's main thread");
  }
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

}  // namespace
}  // namespace korvel::test
