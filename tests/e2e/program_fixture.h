// The program as a person meets it: the virtual scanner installed with two
// devices, the application started and its main window shown.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "acquire/korvel_io.h"
#include "app/program.h"
#include "app/scanpreview.h"
#include "app/unit1.h"
#include "person.h"
#include "sources/virtual/device/expect.h"
#include "tests/twain/engine_test_support.h"
#include "twain_test_environment.h"
#include "vcl/application.h"

namespace e2e {

// The first source of the list: colour, the preview comes from it.
inline const std::string kFirstProfile =
    "product_name = E2E First\n"
    "glass_size = 5, 4\n"
    "resolutions = 72, 150, 300\n"
    "resolution = 150\n";
// The second one, picked with "Select scanner...": grey only, so its scans
// cannot pass for the first one's.
inline const std::string kSecondProfile =
    "product_name = E2E Second\n"
    "glass_size = 5, 4\n"
    "resolutions = 72, 150, 300\n"
    "resolution = 150\n"
    "pixel_types = gray\n";
// A third one, picked with "Select scanner...": 20 ms a row, so the final
// scan takes seconds and its progress window shows.
inline const std::string kSlow = "E2E Slow";
inline const std::string kSlowProfile =
    "product_name = E2E Slow\n"
    "glass_size = 5, 4\n"
    "resolutions = 72, 150, 300\n"
    "resolution = 150\n"
    "row_delay_us = 20000\n";

struct Area {
  double left, top, right, bottom;  // inches
};

// The expected image of a scan of a profile's glass.
vscan::ExpectedImage Expected(const std::string& profile, const vscan::Frame& frame, int32_t dpi,
                              uint16_t pixelType, uint16_t bits, vscan::DestFormat format);
vscan::Frame WholeGlass(const std::string& profile);
vscan::Frame FrameOf(const Area& area);
// The first pixel where the view's image differs, or nothing.
std::optional<std::string> Difference(const vscan::ExpectedImage& expected, TKorvelView& view);

// Every request the virtual scanner received, in order, as the fields of
// their journal lines.
std::vector<std::vector<std::string>> Journal(const korvel::test::TwainTestEnvironment& env);
// Requests of a kind the virtual scanner received ("MSG_ENABLEDS").
std::vector<std::vector<std::string>> Requests(const korvel::test::TwainTestEnvironment& env,
                                               const std::string& message);
// A source's own dialog, shown, with this title (the device's name).
QDialog* SourceDialogTitled(const std::string& title);
// A click on the dialog's button with this text.
void ClickButtonOf(QDialog& dialog, const std::string& text);
// The progress window a source shows while it scans, when it shows.
QDialog* ProgressWindow();
// What the dialog's labels say, a line each.
QString TextsOf(const QDialog& dialog);
// The rows the engine copied into the image, strip by strip, as its trace
// tells them.
int32_t RowsCopied(const korvel::test::TraceCapture& trace);

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest();
  ~ProgramTest() override;

  TKVAcquireParams& MainParams();
  // Runs act on the preview dialog once it is shown.
  void InPreview(const std::string& what, std::function<void(Tscanpreview_form&)> act);
  // The slow scanner selected; the preview comes from the first one.
  void SelectSlowScanner(const std::string& profile = kSlowProfile);
  // Confirms the error box once it opens and keeps its text.
  void ExpectErrorBox(const std::string& what);

  // Requests of a kind the virtual scanner received ("MSG_ENABLEDS").
  std::vector<std::vector<std::string>> Requests(const std::string& message) const;
  // Ends a command that a person could not end, so the test fails instead of hanging.
  void StartWatchdog();

  korvel::test::TwainTestEnvironment env;
  TApplication app;
  TForm1* form = nullptr;
  Person person;
  std::vector<std::string> errorBoxTexts;
  QObject watchdogContext;
  QTimer watchdog;
  QTimer rescue;
};

// The program started again and again on the same machine: one Windows
// directory and one configuration folder, a fresh application each run.
class ProgramRunsTest : public ::testing::Test {
 protected:
  ProgramRunsTest();

  // Starts the program, lets `use` drive its main window and closes it.
  void RunProgram(const std::function<void(TForm1& form, Person& person)>& use);
  std::vector<std::vector<std::string>> Requests(const std::string& message) const {
    return e2e::Requests(env, message);
  }

  korvel::test::TwainTestEnvironment env;
};

}  // namespace e2e
