// The whole road over SANE's test backend: "Select scanner..." lists its
// devices and picks one, the preview comes from the first device of the
// list, and the framed scan in the main window is libsane's own image of
// that area at 300 dpi.
#include <QEvent>
#include <QTimer>

#include "program_fixture.h"
#include "sane_reference.h"
#include "view_image.h"

namespace e2e {
namespace {

using korvel::test::Image;
using korvel::test::ReadWithLibsane;

TEST_F(ProgramTest, TheFramedScanOfASaneDeviceIsLibsanesImageOfTheArea) {
  env.UseSaneTestBackend(
      "number_of_devices 2\nmode Color\ndepth 8\nresolution 50\ntest-picture \"Color pattern\"\n");
  env.SetUserSelect("Noname frontend-tester (2)");
  Click(form->Button2);
  EXPECT_EQ(form->img.IO().SelectedAcquireSource().Name, "Noname frontend-tester (2)");

  Image preview;
  InPreview("the preview", [&](Tscanpreview_form& d) {
    preview = FromView(d.img);
    DragOnImage(d.img, {36, 72}, {136, 122});
    Click(d.ok_but);
  });
  Click(form->Button1);

  // Read once the program has let go of libsane.
  const Image expectedPreview =
      ReadWithLibsane("test:0", {{"mode", std::string("Color")}, {"resolution", 72.0}});
  EXPECT_EQ(korvel::test::FirstDifference(expectedPreview, preview), "");
  // The dragged 100 x 50 pixels at 36, 72 of the 72-dpi preview, in millimetres.
  constexpr double kMillimetresPerPixel = 25.4 / 72;
  const Image expected = ReadWithLibsane("test:1", {{"mode", std::string("Color")},
                                                    {"resolution", 300.0},
                                                    {"tl-x", 36 * kMillimetresPerPixel},
                                                    {"tl-y", 72 * kMillimetresPerPixel},
                                                    {"br-x", 136 * kMillimetresPerPixel},
                                                    {"br-y", 122 * kMillimetresPerPixel}});
  EXPECT_EQ(korvel::test::FirstDifference(expected, FromView(form->img)), "");
  EXPECT_EQ(form->img.DpiX(), 300);
}

// The paints a widget receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
  int Paints() const { return fPaints; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++fPaints;
    return false;
  }

 private:
  int fPaints = 0;
};

// A slow device (a pause after each buffer it passes on): while the final
// scan runs, the main window paints as it is asked to, and a click on
// "Scanner settings..." opens nothing, as the modal acquisition has it.
TEST_F(ProgramTest, WhileASlowSaneScanRunsTheMainWindowPaintsAndAClickOpensNothing) {
  env.UseSaneTestBackend(
      "mode Color\ndepth 8\nresolution 50\nread-delay true\nread-delay-duration 50000\n");
  env.SetUserSelect("Noname frontend-tester");
  Click(form->Button2);
  PaintCounter counter(*form->Widget());
  bool scanning = false;
  bool settingsOpened = false;
  int paintsAtStart = 0;
  int paintsWhileScanning = 0;
  QTimer painter;
  painter.callOnTimeout([&] {
    if (!scanning) return;
    if (SourceDialogTitled("Scanning") == nullptr) {
      scanning = false;
      return;
    }
    settingsOpened = settingsOpened || SourceDialogTitled("Noname frontend-tester") != nullptr ||
                     ErrorBox() != nullptr;
    paintsWhileScanning = counter.Paints() - paintsAtStart;
    form->Widget()->update();
  });
  painter.start(5);
  InPreview("the preview", [&](Tscanpreview_form& d) {
    DragOnImage(d.img, {20, 20}, {200, 160});
    Click(d.ok_but);
  });
  person.Then(
      "the final scan's progress window", [] { return SourceDialogTitled("Scanning") != nullptr; },
      [&] {
        scanning = true;
        paintsAtStart = counter.Paints();
        Click(form->Button4);
      });
  Click(form->Button1);
  EXPECT_EQ(person.Stuck(), "");
  EXPECT_FALSE(settingsOpened) << "the click went through the modal acquisition";
  EXPECT_GE(paintsWhileScanning, 3);
  EXPECT_EQ(form->img.DpiX(), 300);
}

}  // namespace
}  // namespace e2e
