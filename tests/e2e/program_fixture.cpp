/*
 * Starts the application against two scanner profiles and steers it through its own windows. A
 * test queues steps on person, then clicks; the steps act inside the dialogs that the click opens,
 * so they have to be queued first. Results are checked against the journal's requests or against
 * an image computed from a profile text. Timers break off a command that hangs, and the destructor
 * fails a test whose steps did not all run.
 */
#include "program_fixture.h"

#include <QMessageBox>
#include <sstream>

#include "acquire/korvel_io.h"
#include "twain/protocol/twain_protocol.h"

namespace e2e {

namespace {

// Empty fields between tabs are kept, so positions hold: "a\t\tb" gives three fields. A trailing
// tab adds none.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

vscan::DeviceProfile Parse(const std::string& profile) {
  auto parsed = vscan::ParseProfile(profile, "test.profile");
  if (!parsed) throw std::runtime_error(parsed.error());
  return std::move(parsed).value();
}

}  // namespace

ProgramTest::ProgramTest() {
  env.AddProfile("1_first.profile", kFirstProfile);
  env.AddProfile("2_second.profile", kSecondProfile);
  // Static, because Qt's application object refers to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "korvel_e2e_tests";
  static char* argv[] = {name, nullptr};
  form = &StartProgram(app, argc, argv);
  form->Show();
  StartWatchdog();
}

void ProgramTest::StartWatchdog() {
  // Counted once from the constructor, so the 30 seconds cover the whole test body, not each
  // click.
  constexpr int kLongestCommandMs = 30000;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, &watchdogContext, [this] {
    ADD_FAILURE() << "a command did not end; the windows are closed";
    // Repeats every 10 ms, since closing one window can let the command open another.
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

// act runs after this returns, so whatever it captures by reference must outlive the click that
// opens the dialog.
void ProgramTest::InPreview(const std::string& what, std::function<void(Tscanpreview_form&)> act) {
  person.Then(
      what, [] { return scanpreview_form != nullptr && scanpreview_form->Widget()->isVisible(); },
      [act = std::move(act)] {
        if (scanpreview_form != nullptr) act(*scanpreview_form);
      });
}

void ProgramTest::ExpectErrorBox(const std::string& what) {
  person.Then(
      what, [] { return ErrorBox() != nullptr; },
      [this] { errorBoxTexts.push_back(ConfirmErrorBox()); });
}

std::vector<std::vector<std::string>> ProgramTest::Requests(const std::string& message) const {
  std::vector<std::vector<std::string>> found;
  for (const std::string& line : env.JournalLines()) {
    std::vector<std::string> fields = Fields(line);
    // The message is the third column; shorter lines are skipped before it is read.
    if (fields.size() > 2 && fields[2] == message) found.push_back(std::move(fields));
  }
  return found;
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

std::optional<std::string> Difference(const vscan::ExpectedImage& expected, TKorvelView& view) {
  TKVBitmap& image = view.Bitmap();
  // An empty view counts as a difference, so a scan that delivered nothing cannot pass as a match.
  if (image.IsEmpty()) return std::string("the view holds no image");
  return vscan::FirstDifference(expected, image.Width(), image.Height(),
                                [&image](int32_t y) { return image.Scanline(y); });
}

}  // namespace e2e
