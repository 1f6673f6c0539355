/*
 * Starts the program against virtual scanners, lets tests drive its windows and checks what came
 * of it. ProgramTest installs two device profiles before it starts the program, and its steps are
 * queued on a Person, which runs them from the message loops that open during a click; so a test
 * queues its steps first and clicks afterwards. For the checks, the scanner's journal is split
 * into fields and filtered by message, and the expected image is computed from the same profile
 * text that the device was given, then compared with the view.
 */
#include "program_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <regex>
#include <sstream>

#include "acquire/korvel_io.h"
#include "twain/protocol/twain_protocol.h"

namespace e2e {

namespace {

// Two tabs in a row give an empty field, so later fields keep their index; an empty line gives no
// fields at all.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

// A faulty profile throws, which GoogleTest reports as a failure of the running test.
vscan::DeviceProfile Parse(const std::string& profile) {
  auto parsed = vscan::ParseProfile(profile, "test.profile");
  if (!parsed) throw std::runtime_error(parsed.error());
  return std::move(parsed).value();
}

// The arguments are static so that they stay valid after this function returns, and the name is a
// writable array because argv takes char*.
TForm1& Start(TApplication& app) {
  static int argc = 1;
  static char name[] = "korvel_e2e_tests";
  static char* argv[] = {name, nullptr};
  return StartProgram(app, argc, argv);
}

}  // namespace

std::vector<std::vector<std::string>> Journal(const korvel::test::TwainTestEnvironment& env) {
  std::vector<std::vector<std::string>> lines;
  for (const std::string& line : env.JournalLines()) lines.push_back(Fields(line));
  return lines;
}

// The message name is the third field; shorter lines are skipped before it is read. Journal()
// returns a fresh copy, so its lines can be moved out.
std::vector<std::vector<std::string>> Requests(const korvel::test::TwainTestEnvironment& env,
                                               const std::string& message) {
  std::vector<std::vector<std::string>> found;
  for (std::vector<std::string>& fields : Journal(env)) {
    if (fields.size() > 2 && fields[2] == message) found.push_back(std::move(fields));
  }
  return found;
}

// Returns nullptr while no such dialog is visible, so it can serve as the condition a step waits
// for.
QDialog* SourceDialogTitled(const std::string& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog != nullptr && dialog->isVisible() &&
        dialog->windowTitle() == QString::fromStdString(title)) {
      return dialog;
    }
  }
  return nullptr;
}

// Returns straight after the click, since the click may close the dialog whose buttons are being
// walked.
void ClickButtonOf(QDialog& dialog, const std::string& text) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->text() == QString::fromStdString(text)) {
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
  }
  ADD_FAILURE() << "no button \"" << text << "\" in " << dialog.windowTitle().toStdString();
}

QDialog* ProgressWindow() { return SourceDialogTitled("Scanning"); }

QString TextsOf(const QDialog& dialog) {
  QString texts;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->isVisible()) texts += label->text() + "\n";
  }
  return texts;
}

// Adds up the strips: entries with Rows=64, Rows=64 and Rows=22 give 150. Other trace entries do
// not match and count nothing.
int32_t RowsCopied(const korvel::test::TraceCapture& trace) {
  static const std::regex strip("^CopyBuffer : Comp=.* Rows=([0-9]+) ");
  int32_t rows = 0;
  for (const std::string& entry : trace.Entries()) {
    std::smatch match;
    if (std::regex_search(entry, match, strip)) rows += std::stoi(match[1]);
  }
  return rows;
}

ProgramTest::ProgramTest() {
  env.AddProfile("1_first.profile", kFirstProfile);
  env.AddProfile("2_second.profile", kSecondProfile);
  form = &Start(app);
  form->Show();
  StartWatchdog();
}

// Works in two stages. The single shot records the failure once, then the rescue timer fires every
// 10 ms and keeps closing, because ending one window may bring up the next. Both need a running
// message loop, which a modal window provides.
void ProgramTest::StartWatchdog() {
  constexpr int kLongestCommandMs = 30000;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, &watchdogContext, [this] {
    ADD_FAILURE() << "a command did not end; the windows are closed";
    rescue.start(10);
  });
  QObject::connect(&rescue, &QTimer::timeout, &watchdogContext, [] {
    if (QMessageBox* box = ErrorBox()) box->close();
    if (scanpreview_form != nullptr) scanpreview_form->SetModalResult(mrCancel);
  });
  watchdog.start(kLongestCommandMs);
}

ProgramTest::~ProgramTest() {
  const std::string stuck = person.Stuck();
  EXPECT_TRUE(stuck.empty()) << "a step never came: " << stuck;
}

TKVAcquireParams& ProgramTest::MainParams() { return form->img.IO().AcquireParams(); }

// The choice must be set before the click, which asks for it. A profile passed in has to keep
// kSlow as its product name, since both the choice and the check use that name.
void ProgramTest::SelectSlowScanner(const std::string& profile) {
  env.AddProfile("3_slow.profile", profile);
  env.SetUserSelect(kSlow);
  Click(form->Button2);
  ASSERT_EQ(form->img.IO().SelectedAcquireSource().Name, kSlow);
}

// The act runs from a later timer than the condition, so the dialog may be gone by then and is
// looked up again.
void ProgramTest::InPreview(const std::string& what, std::function<void(Tscanpreview_form&)> act) {
  person.Then(
      what, [] { return scanpreview_form != nullptr && scanpreview_form->Widget()->isVisible(); },
      [act = std::move(act)] {
        if (scanpreview_form != nullptr) act(*scanpreview_form);
      });
}

// Handles one box per call, so a command that opens two needs two calls; the texts are kept in the
// order of opening.
void ProgramTest::ExpectErrorBox(const std::string& what) {
  person.Then(
      what, [] { return ErrorBox() != nullptr; },
      [this] { errorBoxTexts.push_back(ConfirmErrorBox()); });
}

// The qualification is needed: the member hides the free function of the same name.
std::vector<std::vector<std::string>> ProgramTest::Requests(const std::string& message) const {
  return e2e::Requests(env, message);
}

ProgramRunsTest::ProgramRunsTest() = default;

// Application, window and person live for this call only, while env carries over to the next run.
// A step still waiting when `use` returns counts as never come, so `use` has to run the commands
// its steps belong to.
void ProgramRunsTest::RunProgram(const std::function<void(TForm1& form, Person& person)>& use) {
  TApplication app;
  TForm1& form = Start(app);
  form.Show();
  Person person;
  use(form, person);
  EXPECT_EQ(person.Stuck(), "") << "a step never came";
}

vscan::ExpectedImage Expected(const std::string& profile, const vscan::Frame& frame, int32_t dpi,
                              uint16_t pixelType, uint16_t bits, vscan::DestFormat format) {
  const vscan::Fixed resolution = vscan::Fixed::FromInt(dpi);
  return vscan::ConvertForDestination(
      vscan::ExpectedScan(Parse(profile), frame, resolution, resolution, pixelType, bits), format);
}

vscan::Frame WholeGlass(const std::string& profile) { return Parse(profile).WholeArea(false); }

vscan::Frame FrameOf(const Area& area) {
  return vscan::Frame{vscan::Fixed::FromDouble(area.left), vscan::Fixed::FromDouble(area.top),
                      vscan::Fixed::FromDouble(area.right), vscan::Fixed::FromDouble(area.bottom)};
}

// An empty view is reported by itself before any row is read; std::nullopt means the images agree.
std::optional<std::string> Difference(const vscan::ExpectedImage& expected, TKorvelView& view) {
  TKVBitmap& image = view.Bitmap();
  if (image.IsEmpty()) return std::string("the view holds no image");
  return vscan::FirstDifference(expected, image.Width(), image.Height(),
                                [&image](int32_t y) { return image.Scanline(y); });
}

}  // namespace e2e
