// The windows on a screen at a scale factor of 2 (this program runs with
// QT_SCALE_FACTOR=2 on an offscreen screen of 1280 x 1000 pixels, 640 x 500
// in the windows' own units): every form fits the screen it opens on, and
// the view paints its image at device pixels.
#include <QAbstractScrollArea>
#include <QScreen>
#include <QTest>

#include "program_fixture.h"

namespace e2e {
namespace {

QRect WorkArea(const QWidget& window) { return window.screen()->availableGeometry(); }

QRect OnScreen(const TControl& control) {
  const QWidget& w = *control.Widget();
  return QRect(w.mapToGlobal(QPoint(0, 0)), w.size());
}

TEST_F(ProgramTest, TheScreenIsScaled) { ASSERT_EQ(form->Widget()->devicePixelRatioF(), 2.0); }

TEST_F(ProgramTest, TheMainWindowFitsTheScreen) {
  const QWidget& window = *form->Widget();
  EXPECT_TRUE(WorkArea(window).contains(window.frameGeometry()))
      << window.frameGeometry().height() << " in " << WorkArea(window).height();
  EXPECT_TRUE(WorkArea(window).contains(OnScreen(form->Button1)));
  EXPECT_EQ(form->Panel1.Height(), 57);
}

TEST_F(ProgramTest, ThePreviewFitsTheScreenWithAcquireAndCancelOnIt) {
  QRect area;
  QRect frame;
  std::vector<std::pair<std::string, QRect>> buttons;
  InPreview("the preview", [&](Tscanpreview_form& d) {
    // Framed by the window manager, if there is one, before the frame counts.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.Widget()));
    area = WorkArea(*d.Widget());
    frame = d.Widget()->frameGeometry();
    for (const TSpeedButton* b : {&d.ok_but, &d.JfSpeedButton1, &d.JfSpeedButton2}) {
      buttons.emplace_back(b->Caption(), OnScreen(*b));
    }
    Click(d.JfSpeedButton1);
  });
  Click(form->Button1);

  EXPECT_TRUE(area.contains(frame)) << frame.height() << " in " << area.height();
  for (const auto& [caption, place] : buttons) EXPECT_TRUE(area.contains(place)) << caption;
}

// A one-pixel checkerboard twice the view's size in each direction is shrunk
// to fit: at a scale of 2 that is one image pixel per device pixel, so the
// screen shows the board itself, not grey.
TEST_F(ProgramTest, TheViewPaintsAtDevicePixels) {
  TForm window(nullptr);
  TKorvelView view(&window);
  window.SetClientWidth(120);
  window.SetClientHeight(120);
  view.SetParent(&window);
  view.SetBounds(0, 0, 100, 100);
  view.SetAutoShrink(true);
  TKVBitmap& image = view.Bitmap();
  image.Allocate(200, 200, kv8g);
  for (int32_t y = 0; y < 200; ++y) {
    for (int32_t x = 0; x < 200; ++x) image.Scanline(y)[x] = (x + y) % 2 == 0 ? 255 : 0;
  }
  view.Update();
  window.Show();
  QWidget& port = *static_cast<QAbstractScrollArea*>(view.Widget())->viewport();
  const QImage shown = port.grab().toImage();

  ASSERT_EQ(shown.size(), QSize(200, 200));
  int wrong = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (qGray(shown.pixel(x, y)) != image.Scanline(y)[x]) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace e2e
