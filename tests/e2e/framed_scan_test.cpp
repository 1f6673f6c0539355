// "Select scanner..." and "Acquire..." from the main window to the pixels in
// its view: the preview, the marked area, the frame in inches, the final scan.
#include <QAbstractScrollArea>

#include "acquire/korvel_io.h"
#include "program_fixture.h"

namespace e2e {
namespace {

// The area 100 x 50 pixels at 36, 72 of the 72-dpi preview, in inches.
const Area kDraggedArea{0.5, 1.0, (1.27 + 3.52777777777778) / 2.54,
                        (2.54 + 1.76388888888889) / 2.54};

// The preview expected while the first scanner has its usual profile, also when another scanner is
// selected for the final scan.
vscan::ExpectedImage FirstAt72() {
  return Expected(kFirstProfile, WholeGlass(kFirstProfile), 72, twain::TWPT_RGB, 24,
                  vscan::DestFormat::kv24RGB);
}

// What the main window shows in the middle of its view, and the image pixel
// that belongs there (the image is smaller than the view and centred).
std::pair<QColor, QColor> ShownAndHeld(TKorvelView& view) {
  // The viewport is grabbed rather than the whole widget, so that a frame around the view does not
  // shift the coordinates.
  QWidget& port = *static_cast<QAbstractScrollArea*>(view.Widget())->viewport();
  const QImage screen = port.grab().toImage();
  const TKVBitmap& image = view.Bitmap();
  const QPoint middle(image.Width() / 2, image.Height() / 2);
  // A 300 x 150 image in an 800 x 500 viewport starts at 250, 175; its middle pixel 150, 75 is
  // then looked for at 400, 250.
  const QPoint origin((port.width() - image.Width()) / 2, (port.height() - image.Height()) / 2);
  const TKVRGB held = image.Pixel(middle.x(), middle.y());
  return {screen.pixelColor(origin + middle), QColor(held.r, held.g, held.b)};
}

TEST_F(ProgramTest, WholeRoadShowsExactlyTheChartOfTheDraggedAreaAt300Dpi) {
  // nullopt means no difference, so the text makes the check fail if the preview was not compared.
  std::optional<std::string> preview = "not looked at";
  InPreview("the preview", [&](Tscanpreview_form& d) {
    preview = Difference(FirstAt72(), d.img);
    DragOnImage(d.img, {36, 72}, {136, 122});
    Click(d.ok_but);
  });
  Click(form->Button1);

  EXPECT_EQ(preview, std::nullopt);
  // The expected frame is built from the centimetre texts the dialog shows, not from the dragged
  // pixels, so their rounding is part of the comparison.
  EXPECT_EQ(Difference(Expected(kFirstProfile, FrameOf(kDraggedArea), 300, twain::TWPT_RGB, 24,
                                vscan::DestFormat::kv24RGB),
                       form->img),
            std::nullopt);
  EXPECT_EQ(form->img.DpiX(), 300);
  EXPECT_EQ(form->img.DpiY(), 300);
  const auto [shown, held] = ShownAndHeld(form->img);
  EXPECT_EQ(shown, held);
}

TEST_F(ProgramTest, AreaInCentimetresBecomesTheFrameInInches) {
  std::vector<std::string> area;
  InPreview("the preview", [&](Tscanpreview_form& d) {
    // At 72 dpi the corner 72, 144 lies 1 and 2 inches in, thus 2.54 and 5.08 cm, and the 72
    // pixels each way are 2.54 cm.
    DragOnImage(d.img, {72, 144}, {144, 216});
    area = {d.x_edit.Text(), d.y_edit.Text(), d.w_edit.Text(), d.h_edit.Text()};
    Click(d.ok_but);
  });
  Click(form->Button1);

  EXPECT_EQ(area, (std::vector<std::string>{"2.54", "5.08", "2.54", "2.54"}));
  TKVAcquireParams& p = MainParams();
  EXPECT_TRUE(p.AcquireFrameEnabled());
  // The frame holds left, top, right and bottom, not a size: right is (2.54 + 2.54) / 2.54 = 2 and
  // bottom is (5.08 + 2.54) / 2.54 = 3.
  EXPECT_DOUBLE_EQ(p.AcquireFrame(0), 1.0);
  EXPECT_DOUBLE_EQ(p.AcquireFrame(1), 2.0);
  EXPECT_DOUBLE_EQ(p.AcquireFrame(2), 2.0);
  EXPECT_DOUBLE_EQ(p.AcquireFrame(3), 3.0);
  EXPECT_FALSE(p.VisibleDialog());
  const auto layouts = Requests("MSG_SET");
  std::vector<std::string> frames;
  for (const auto& fields : layouts) {
    // MSG_SET also serves other kinds of data, so the layouts are picked out by their second
    // field. The single frame expected below means that the preview sent none.
    if (fields[1] == "DAT_IMAGELAYOUT") {
      for (const std::string& f : fields) {
        if (f.rfind("frame=", 0) == 0) frames.push_back(f);
      }
    }
  }
  EXPECT_EQ(frames, std::vector<std::string>{"frame=1,2,2,3"});
  EXPECT_EQ(form->img.Bitmap().Width(), 300);
  EXPECT_EQ(form->img.Bitmap().Height(), 300);
}

TEST_F(ProgramTest, SelectedScannerMakesTheFinalScanWhileThePreviewComesFromTheFirst) {
  // The answer to the selection has to be in place before the button asks for it.
  env.SetUserSelect("E2E Second");
  Click(form->Button2);
  EXPECT_EQ(form->img.IO().SelectedAcquireSource().Name, "E2E Second");

  std::optional<std::string> preview = "not looked at";
  InPreview("the preview", [&](Tscanpreview_form& d) {
    preview = Difference(FirstAt72(), d.img);
    DragOnImage(d.img, {36, 72}, {136, 122});
    Click(d.ok_but);
  });
  Click(form->Button1);

  EXPECT_EQ(preview, std::nullopt);
  const TKVBitmap& image = form->img.Bitmap();
  // The grey scan may be held in 8 or 24 bits. The expected image takes the format found, so the
  // test judges the pixels and leaves the format open.
  const vscan::DestFormat format =
      image.PixelFormat() == kv8g ? vscan::DestFormat::kv8g : vscan::DestFormat::kv24RGB;
  EXPECT_EQ(
      Difference(Expected(kSecondProfile, FrameOf(kDraggedArea), 300, twain::TWPT_GRAY, 8, format),
                 form->img),
      std::nullopt);
}

TEST_F(ProgramTest, CancelLeavesResolutionAndFeederSetAndTheFrameUntouched) {
  TKVAcquireParams& p = MainParams();
  const bool frameEnabledBefore = p.AcquireFrameEnabled();
  // Copied before the command runs, because the same parameters are read again afterwards; exact
  // equality is right for values that were not recomputed.
  std::vector<double> frameBefore;
  for (int32_t i = 0; i < 4; ++i) frameBefore.push_back(p.AcquireFrame(i));
  InPreview("the preview", [](Tscanpreview_form& d) { Click(d.JfSpeedButton1); });
  Click(form->Button1);

  // Cancel does not take back what the command has set up: the resolution stays at 300.
  EXPECT_EQ(p.XResolution(), 300.0);
  EXPECT_EQ(p.YResolution(), 300.0);
  EXPECT_FALSE(p.AutoFeed());
  EXPECT_EQ(p.AcquireFrameEnabled(), frameEnabledBefore);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(p.AcquireFrame(i), frameBefore[i]) << i;
  EXPECT_EQ(Requests("MSG_ENABLEDS").size(), 1u) << "only the preview is scanned";
  EXPECT_TRUE(form->img.Bitmap().IsEmpty());
}

TEST_F(ProgramTest, ClosingTheMainWindowEndsTheProgram) {
  person.Then(
      "the main window", [this] { return form->Widget()->isVisible(); },
      [this] { form->Widget()->close(); });
  // Returns only when the program ends, so a close that did not end it would hold the test here.
  app.Run();
  EXPECT_TRUE(app.Terminated());
  EXPECT_FALSE(form->Widget()->isVisible());
}

}  // namespace
}  // namespace e2e
