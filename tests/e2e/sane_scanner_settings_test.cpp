// "Scanner settings..." over SANE's test device, which starts grey: Color
// chosen in its dialog makes the preview and the framed scan libsane's
// colour images, in this run and in the next one.
#include <QComboBox>
#include <QTest>

#include "program_fixture.h"
#include "sane_reference.h"
#include "view_image.h"

namespace e2e {
namespace {

using korvel::test::Image;
using korvel::test::ReadWithLibsane;

const std::string kDevice = "Noname frontend-tester";

// The framed scan of the dragged 100 x 50 pixels at 36, 72 of the 72-dpi
// preview, at 300 dpi, in libsane's colour.
Image ColourAreaAt300() {
  constexpr double kMillimetresPerPixel = 25.4 / 72;
  return ReadWithLibsane("test:0", {{"mode", std::string("Color")},
                                    {"resolution", 300.0},
                                    {"tl-x", 36 * kMillimetresPerPixel},
                                    {"tl-y", 72 * kMillimetresPerPixel},
                                    {"br-x", 136 * kMillimetresPerPixel},
                                    {"br-y", 122 * kMillimetresPerPixel}});
}

struct Scans {
  Image preview;
  Image framed;
};

// "Acquire...": the preview kept, the usual area dragged, the framed scan.
Scans PreviewAndFramedScan(TForm1& form, Person& person) {
  Scans scans;
  person.Then(
      "the preview",
      [] { return scanpreview_form != nullptr && scanpreview_form->Widget()->isVisible(); },
      [&scans] {
        Tscanpreview_form& d = *scanpreview_form;
        scans.preview = FromView(d.img);
        DragOnImage(d.img, {36, 72}, {136, 122});
        Click(d.ok_but);
      });
  Click(form.Button1);
  scans.framed = FromView(form.img);
  return scans;
}

class SaneScannerSettingsTest : public ProgramRunsTest {};

TEST_F(SaneScannerSettingsTest, ColourChosenInTheDialogGoesWithTheScansAlsoInTheNextRun) {
  env.UseSaneTestBackend(
      "number_of_devices 1\nmode Gray\ndepth 8\ntest-picture \"Color pattern\"\n");
  bool chosen = false;
  std::vector<Scans> runs;
  RunProgram([&](TForm1& form, Person& person) {
    ASSERT_EQ(form.img.IO().SelectedAcquireSource().Name, kDevice);
    person.Then(
        "the scanner's dialog", [] { return SourceDialogTitled(kDevice) != nullptr; },
        [&chosen] {
          QDialog& dialog = *SourceDialogTitled(kDevice);
          auto* mode = dialog.findChild<QComboBox*>("mode");
          if (mode != nullptr) {
            // As a person picks it: the list's entry typed on the keyboard.
            QTest::keyClicks(mode, "Color");
            chosen = mode->currentText() == "Color";
          }
          ClickButtonOf(dialog, "OK");
        });
    Click(form.Button4);
    runs.push_back(PreviewAndFramedScan(form, person));
  });
  ASSERT_TRUE(chosen);
  RunProgram(
      [&](TForm1& form, Person& person) { runs.push_back(PreviewAndFramedScan(form, person)); });

  // Read once the program has let go of libsane.
  const Image preview =
      ReadWithLibsane("test:0", {{"mode", std::string("Color")}, {"resolution", 72.0}});
  const Image framed = ColourAreaAt300();
  for (size_t run = 0; run < runs.size(); ++run) {
    EXPECT_EQ(korvel::test::FirstDifference(preview, runs[run].preview), "") << "run " << run + 1;
    EXPECT_EQ(korvel::test::FirstDifference(framed, runs[run].framed), "") << "run " << run + 1;
  }
  EXPECT_EQ(runs.size(), 2u);
}

}  // namespace
}  // namespace e2e
