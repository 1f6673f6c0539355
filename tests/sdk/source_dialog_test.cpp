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

class SourceDialogTest : public SdkFixture {
 protected:
  void SetOrUnset(const char* variable, const char* value) {
    if (value != nullptr) {
      env.SetVariable(variable, value);
    } else {
      env.UnsetVariable(variable);
    }
  }
};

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
  EXPECT_FALSE(CanShowSourceDialogs());
  ScanOptions options;
  options.ScanArea = Area{0, 0, 10, 10};
  std::vector<bool> guiDuringScan;
  ScanJob(options).Run([&guiDuringScan](Page&&) {
    guiDuringScan.push_back(QCoreApplication::instance() != nullptr);
  });
  EXPECT_EQ(guiDuringScan, std::vector<bool>{false});
}

// Asked for the dialog, the library tries the display first: the toolkit
// would abort the process on one that does not answer.
TEST_F(SourceDialogTest, DialogOnADisplayThatCannotBeOpenedIsADeviceErrorNamingIt) {
  AddScanner("Office", "dialog_action = scan\ncustom_data = yes\n");
  env.UnsetVariable("QT_QPA_PLATFORM");
  struct Case {
    const char* x;
    const char* wayland;
    const char* error;
  };
  const Case cases[] = {
      {":65531", nullptr, "cannot open the display ':65531' for the source's dialog"},
      {nullptr, "korvel-no-such-display",
       "cannot open the Wayland display 'korvel-no-such-display' for the source's dialog"},
      {":65531", "/nonexistent/wayland-9",
       "cannot open the display ':65531' or the Wayland display '/nonexistent/wayland-9' for "
       "the source's dialog"},
  };
  for (const Case& displays : cases) {
    SCOPED_TRACE(displays.error);
    SetOrUnset("DISPLAY", displays.x);
    SetOrUnset("WAYLAND_DISPLAY", displays.wayland);
    EXPECT_FALSE(CanShowSourceDialogs());
    ScanOptions options;
    options.Source = "Office";
    options.ShowDialog = true;
    int pages = 0;
    try {
      ScanJob(options).Run([&pages](Page&&) { ++pages; });
      ADD_FAILURE() << "no error";
    } catch (const DeviceError& error) {
      EXPECT_STREQ(error.what(), displays.error);
    }
    try {
      EditSourceSettings("Office");
      ADD_FAILURE() << "no error";
    } catch (const DeviceError& error) {
      EXPECT_STREQ(error.what(), displays.error);
    }
    EXPECT_EQ(pages, 0);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
  }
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
