// "Scanner settings...": the scanner's own dialog for its settings only, the
// block it gives kept per scanner in the user's configuration folder, and
// the previews and framed scans of that scanner following it, also in a
// later run of the program.
#include <QComboBox>
#include <QTest>
#include <filesystem>

#include "app/user_config.h"
#include "program_fixture.h"
#include "tests/twain/engine_test_support.h"

namespace e2e {
namespace {

// Grey at the start, so the block its dialog gives says grey; the same
// device starting in colour afterwards tells a kept block from none.
std::string SettingsProfile(const std::string& name, const std::string& startPixelType,
                            bool customData) {
  return "product_name = " + name +
         "\n"
         "glass_size = 5, 4\n"
         "resolutions = 72, 150, 300\n"
         "resolution = 150\n"
         "pixel_types = gray, rgb\n"
         "pixel_type = " +
         startPixelType + "\n" + (customData ? "custom_data = yes\n" : "");
}

const std::string kKept = "E2E Kept";
const std::string kOther = "E2E Other";

// The area 100 x 50 pixels at 36, 72 of the 72-dpi preview, in inches.
const Area kDraggedArea{0.5, 1.0, (1.27 + 3.52777777777778) / 2.54,
                        (2.54 + 1.76388888888889) / 2.54};

// The view's image against a scan of the profile in the pixel type it has.
std::optional<std::string> ScannedAs(const std::string& profile, const vscan::Frame& frame,
                                     int32_t dpi, uint16_t pixelType, TKorvelView& view) {
  const vscan::DestFormat format =
      view.Bitmap().PixelFormat() == kv8g ? vscan::DestFormat::kv8g : vscan::DestFormat::kv24RGB;
  const uint16_t bits = pixelType == twain::TWPT_GRAY ? 8 : 24;
  return Difference(Expected(profile, frame, dpi, pixelType, bits, format), view);
}

// "Scanner settings..." and a press of a button of the dialog that opens.
void ChooseSettings(TForm1& form, Person& person, const std::string& device,
                    const std::string& button) {
  person.Then(
      "the dialog of " + device, [device] { return SourceDialogTitled(device) != nullptr; },
      [device, button] { ClickButtonOf(*SourceDialogTitled(device), button); });
  Click(form.Button4);
}

struct Scans {
  std::optional<std::string> preview = "not looked at";
  std::optional<std::string> framed = "not looked at";
};

// "Acquire...": the preview looked at, the usual area dragged, the framed scan.
Scans PreviewAndFramedScan(TForm1& form, Person& person, const std::string& previewProfile,
                           const std::string& framedProfile, uint16_t pixelType) {
  Scans scans;
  person.Then(
      "the preview",
      [] { return scanpreview_form != nullptr && scanpreview_form->Widget()->isVisible(); },
      [&] {
        Tscanpreview_form& d = *scanpreview_form;
        scans.preview = ScannedAs(previewProfile, WholeGlass(previewProfile), 72, pixelType, d.img);
        DragOnImage(d.img, {36, 72}, {136, 122});
        Click(d.ok_but);
      });
  Click(form.Button1);
  scans.framed = ScannedAs(framedProfile, FrameOf(kDraggedArea), 300, pixelType, form.img);
  return scans;
}

bool Has(const std::vector<std::string>& fields, const std::string& field) {
  return std::find(fields.begin(), fields.end(), field) != fields.end();
}

// The lengths of the settings blocks handed to a device, one per opening
// that got one.
std::vector<std::string> BlocksSentTo(const korvel::test::TwainTestEnvironment& env,
                                      const std::string& device) {
  std::vector<std::string> lengths;
  bool toDevice = false;
  for (const auto& fields : Journal(env)) {
    if (fields.size() < 3) continue;
    if (fields[2] == "MSG_OPENDS") toDevice = Has(fields, "product=" + device);
    if (toDevice && fields[1] == "DAT_CUSTOMDSDATA" && fields[2] == "MSG_SET") {
      const auto length = std::find_if(fields.begin(), fields.end(), [](const std::string& f) {
        return f.rfind("length=", 0) == 0;
      });
      lengths.push_back(length != fields.end() ? *length : "no length");
    }
  }
  return lengths;
}

class ScannerSettingsTest : public ProgramRunsTest {
 protected:
  void Install(const std::string& file, const std::string& profile) {
    env.AddProfile(file, profile);
  }
};

TEST_F(ScannerSettingsTest, KeptSettingsGoWithThePreviewAndFramedScanAlsoInTheNextRun) {
  const std::string grey = SettingsProfile(kKept, "gray", true);
  const std::string colour = SettingsProfile(kKept, "rgb", true);
  Install("1_kept.profile", grey);

  RunProgram([&](TForm1& form, Person& person) {
    ChooseSettings(form, person, kKept, "OK");
    EXPECT_EQ(Requests("MSG_ENABLEDSUIONLY").size(), 1u);
    EXPECT_TRUE(Requests("MSG_ENABLEDS").empty()) << "nothing is scanned";
    EXPECT_TRUE(form.img.Bitmap().IsEmpty());
  });
  const std::vector<uint8_t> block = korvel::app::LoadSourceSettings(kKept);
  ASSERT_FALSE(block.empty()) << "the block is kept in the configuration folder";
  EXPECT_EQ(std::string(block.begin(), block.end()).rfind("korvel-virtual-scanner-settings", 0),
            0u);

  // The device starts in colour from now on; the user's grey stands.
  Install("1_kept.profile", colour);
  RunProgram([&](TForm1& form, Person& person) {
    const Scans scans = PreviewAndFramedScan(form, person, colour, colour, twain::TWPT_GRAY);
    EXPECT_EQ(scans.preview, std::nullopt);
    EXPECT_EQ(scans.framed, std::nullopt);
  });
  const std::vector<std::string> sent = BlocksSentTo(env, kKept);
  EXPECT_GE(sent.size(), 2u) << "handed to the source for the preview and the final scan";
  for (const std::string& length : sent)
    EXPECT_EQ(length, "length=" + std::to_string(block.size()));
}

// The user chooses in the form of the dialog: a device that starts in colour
// scans grey once "Grey" was chosen there.
TEST_F(ScannerSettingsTest, WhatTheUserChoosesInTheDialogIsWhatThePreviewAndFramedScanFollow) {
  const std::string colour = SettingsProfile(kKept, "rgb", true);
  Install("1_kept.profile", colour);

  RunProgram([&](TForm1& form, Person& person) {
    person.Then(
        "the dialog of " + kKept, [] { return SourceDialogTitled(kKept) != nullptr; },
        [] {
          QDialog& dialog = *SourceDialogTitled(kKept);
          if (auto* mode = dialog.findChild<QComboBox*>("ICAP_PIXELTYPE")) {
            const int grey = mode->findText("Grey");
            mode->setCurrentIndex(grey);
            emit mode->activated(grey);
          }
          ClickButtonOf(dialog, "OK");
        });
    Click(form.Button4);
    const Scans scans = PreviewAndFramedScan(form, person, colour, colour, twain::TWPT_GRAY);
    EXPECT_EQ(scans.preview, std::nullopt);
    EXPECT_EQ(scans.framed, std::nullopt);
  });
}

// The demonstration devices of a fresh build, as the build installs them:
// what their dialog gives is kept, as it is for any scanner that has
// settings of its own.
TEST_F(ScannerSettingsTest, TheDemonstrationDevicesKeepTheirSettings) {
  namespace fs = std::filesystem;
  const fs::path devices = fs::path(env.SourcesDirectory()) / "korvel_virtual";
  for (const fs::directory_entry& file : fs::directory_iterator(KORVEL_DEMO_DEVICES)) {
    fs::copy_file(file.path(), devices / file.path().filename());
  }
  for (const std::string device : {"Korvel Demo Flatbed", "Korvel Demo Office Scanner"}) {
    env.SetUserSelect(device);
    RunProgram([&](TForm1& form, Person& person) {
      Click(form.Button2);
      ChooseSettings(form, person, device, "OK");
    });
    EXPECT_FALSE(korvel::app::LoadSourceSettings(device).empty()) << device;
  }
}

// The settings of one scanner never reach another: the one picked with
// "Select scanner..." scans in its own start state.
TEST_F(ScannerSettingsTest, SettingsStayWithTheirScanner) {
  const std::string kept = SettingsProfile(kKept, "gray", true);
  const std::string other = SettingsProfile(kOther, "rgb", true);
  Install("1_kept.profile", kept);
  Install("2_other.profile", other);

  RunProgram([&](TForm1& form, Person& person) {
    ChooseSettings(form, person, kKept, "OK");
    env.SetUserSelect(kOther);
    Click(form.Button2);
    const Scans scans = PreviewAndFramedScan(form, person, kept, other, twain::TWPT_GRAY);
    EXPECT_EQ(scans.preview, std::nullopt) << "the preview comes from the first, with its block";
    EXPECT_EQ(ScannedAs(other, FrameOf(kDraggedArea), 300, twain::TWPT_RGB, form.img),
              std::nullopt);
    EXPECT_EQ(BlocksSentTo(env, kOther), std::vector<std::string>{});
  });
  EXPECT_TRUE(korvel::app::LoadSourceSettings(kOther).empty());
}

struct NothingKeptCase {
  const char* name;
  bool customData;
  const char* button;
  const char* trace;
};

class NothingKeptTest : public ScannerSettingsTest,
                        public ::testing::WithParamInterface<NothingKeptCase> {};

// The dialog shows all the same; nothing is kept, nothing is said, and the
// trace tells why.
TEST_P(NothingKeptTest, DialogShowsAndTheProgramStaysSilent) {
  const NothingKeptCase& c = GetParam();
  Install("1_kept.profile", SettingsProfile(kKept, "gray", c.customData));
  const korvel::test::TraceCapture trace;

  RunProgram([&](TForm1& form, Person& person) {
    ChooseSettings(form, person, kKept, c.button);
    EXPECT_EQ(ErrorBox(), nullptr);
    EXPECT_TRUE(form.Widget()->isVisible());
  });
  EXPECT_EQ(Requests("MSG_ENABLEDSUIONLY").size(), 1u);
  EXPECT_FALSE(korvel::app::AnySourceSettings());
  EXPECT_TRUE(trace.Has(std::string("Scanner settings : '") + kKept + "'" + c.trace))
      << ::testing::PrintToString(trace.Entries());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NothingKeptTest,
    ::testing::Values(NothingKeptCase{"NoCustomData", false, "OK",
                                      " gives no settings block (DAT_CUSTOMDSDATA), nothing kept"},
                      NothingKeptCase{"Cancelled", true, "Cancel",
                                      ": dialog cancelled or refused, nothing kept"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace e2e
