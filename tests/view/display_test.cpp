// What the view paints: every pixel format, fit to the window, scrolling,
// and a new image after a change.
#include <QApplication>
#include <QWheelEvent>
#include <cstring>

#include "view_fixture.h"

namespace {

// Puts images into the view, grabs what it painted and compares single pixels, along with the zoom
// and scroll position it reports. The painting tests first place the view at a known size, since
// the zoom depends on it, then set the fit options and fill the bitmap. Writing through Bitmap()
// must be followed by Update() before the screen is grabbed. Colours are compared as 0xRRGGBB: the
// alpha byte is masked off here, and expected values made with qRgb are masked too, because qRgb
// sets alpha to 255.
QRgb At(const QImage& screen, int x, int y) { return screen.pixel(x, y) & 0xFFFFFF; }

struct FormatCase {
  const char* name;
  TKVPixelFormat format;
  std::vector<uint8_t> pixel;  // the bytes of two pixels as the format stores them
  QRgb first;
  QRgb second;
};

// The high byte carries the colour expected on the screen. The low bytes in the cases are there to
// show that they do not disturb it: 0x80FF must still appear as 0x80 and 0x2001 as 0x20.
uint16_t Word(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }

// Copies the words in the machine's own byte order, as 16-bit samples lie in a bitmap row.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> bytes(words.size() * 2);
  std::memcpy(bytes.data(), std::data(words), bytes.size());
  return bytes;
}

class FormatTest : public ViewTest, public ::testing::WithParamInterface<FormatCase> {};

// Pairs of pixels repeated over a whole 64 x 64 image that fills the view.
TEST_P(FormatTest, ShowsTheColourOfThePixelAsTheFormatStoresIt) {
  const FormatCase& c = GetParam();
  Place(64, 64);
  TKVBitmap& bitmap = view.Bitmap();
  bitmap.Allocate(64, 64, c.format);
  const size_t pairBytes = c.pixel.size();
  for (int y = 0; y < 64; ++y) {
    uint8_t* row = bitmap.Scanline(y);
    // A row has 64 pixels. The single byte of the one-bit case covers eight of them, so 8 copies
    // fill the row; in the other formats the bytes cover two pixels, so 32 copies do.
    const size_t pairs = c.format == kv1g ? 8 : 32;
    for (size_t i = 0; i < pairs; ++i) std::memcpy(row + i * pairBytes, c.pixel.data(), pairBytes);
  }
  view.Update();
  const QImage screen = Screen();
  // At zoom 1 a screen pixel is one image pixel, so the even column 10 shows the first colour of a
  // pair and the odd column 11 the second. In 0xAA they are a 1 bit and a 0 bit.
  ASSERT_EQ(view.Zoom(), 1.0);
  EXPECT_EQ(At(screen, 10, 7), c.first);
  EXPECT_EQ(At(screen, 11, 7), c.second);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTest,
    ::testing::Values(
        // One byte holds eight pixels, most significant bit first, 1 white.
        FormatCase{"OneBitGrey", kv1g, {0xAA}, 0xFFFFFF, 0x000000},
        FormatCase{"EightBitGrey", kv8g, {0x80, 0x20}, 0x808080, 0x202020},
        FormatCase{"SixteenBitGrey", kv16g, Words({Word(0x80, 0xFF), Word(0x20, 0x01)}), 0x808080,
                   0x202020},
        FormatCase{
            "TwentyFourBitBlueGreenRed", kv24RGB, {50, 100, 200, 1, 2, 3}, 0xC86432, 0x030201},
        FormatCase{"FortyEightBitRedGreenBlue", kv48RGB,
                   Words({Word(0xC8, 0x11), Word(0x64, 0x22), Word(0x32, 0x33), Word(1, 0),
                          Word(2, 0), Word(3, 0)}),
                   0xC86432, 0x010203}),
    [](const auto& p) { return p.param.name; });

struct FitCase {
  const char* name;
  QSize image;
  bool stretch;
  bool shrink;
  // The smaller of 400 / width and 300 / height if that direction is allowed, otherwise 1. For 100
  // x 50 that is min(4, 6) = 4; for 800 x 1200 it is min(0.5, 0.25) = 0.25. The 1600 x 100 image
  // is lower than the view but still has to shrink, as min(0.25, 3) = 0.25.
  double zoom;
};

class FitTest : public ViewTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitTest, ScalesTheImageToTheViewOnlyAsAllowed) {
  const FitCase& c = GetParam();
  Place(400, 300);
  view.SetAutoStretch(c.stretch);
  view.SetAutoShrink(c.shrink);
  Load(c.image.width(), c.image.height(), kv24RGB);
  EXPECT_DOUBLE_EQ(view.Zoom(), c.zoom);
}

INSTANTIATE_TEST_SUITE_P(Fits, FitTest,
                         ::testing::Values(FitCase{"SmallStretched", {100, 50}, true, true, 4.0},
                                           FitCase{
                                               "SmallNotStretched", {100, 50}, false, true, 1.0},
                                           FitCase{"LargeShrunk", {800, 1200}, true, true, 0.25},
                                           FitCase{"WideShrunk", {1600, 100}, false, true, 0.25},
                                           FitCase{"LargeNotShrunk", {800, 1200}, true, false, 1.0},
                                           FitCase{"ExactFit", {400, 300}, true, true, 1.0}),
                         [](const auto& p) { return p.param.name; });

TEST_F(ViewTest, AFittedImageIsCentredAndFollowsTheViewsSize) {
  Place(400, 300);
  view.SetAutoStretch(true);
  view.SetAutoShrink(true);
  Load(2000, 1000, kv24RGB, {10, 200, 30});
  EXPECT_DOUBLE_EQ(view.Zoom(), 0.2);
  QImage screen = Screen();
  // 400 x 200 in the middle of 400 x 300, background above and below.
  EXPECT_EQ(At(screen, 200, 150), qRgb(10, 200, 30) & 0xFFFFFF);
  // The image takes rows 50 to 249, as (300 - 200) / 2 = 50, so row 50 is its first and row 49 the
  // last of the background.
  EXPECT_EQ(At(screen, 0, 50), qRgb(10, 200, 30) & 0xFFFFFF);
  EXPECT_NE(At(screen, 200, 49), qRgb(10, 200, 30) & 0xFFFFFF);
  // No Update() follows: the change of size alone must refit the image. Now min(200 / 2000, 300 /
  // 1000) = 0.1 gives 200 x 100 pixels, in rows 100 to 199.
  view.SetBounds(0, 0, 200, 300);
  EXPECT_DOUBLE_EQ(view.Zoom(), 0.1);
  screen = Screen();
  EXPECT_EQ(At(screen, 100, 150), qRgb(10, 200, 30) & 0xFFFFFF);
  EXPECT_NE(At(screen, 100, 99), qRgb(10, 200, 30) & 0xFFFFFF);
}

TEST_F(ViewTest, AShrunkImageAveragesThePixelsEachScreenPixelCovers) {
  Place(100, 100);
  view.SetAutoShrink(true);
  view.Bitmap().Allocate(200, 200, kv8g);
  // Columns alternate black and white: each screen pixel covers one of each.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) view.Bitmap().Scanline(y)[x] = x % 2 == 0 ? 0 : 255;
  }
  view.Update();
  EXPECT_DOUBLE_EQ(view.Zoom(), 0.5);
  // The average of 0 and 255 is 127.5, rounded up to 128 = 0x80. Picking one of the covered pixels
  // instead would give pure black or white.
  EXPECT_EQ(At(Screen(), 50, 50), 0x808080u);
}

TEST_F(ViewTest, ScrollingShowsTheImageFromTheScrollPosition) {
  Place(300, 200);
  TKVBitmap& bitmap = view.Bitmap();
  bitmap.Allocate(1000, 800, kv24RGB);
  for (int y = 0; y < 800; ++y) {
    // Each pixel carries its own position modulo 256 in red and green, so a screen pixel tells
    // which image pixel it shows: screen (20, 30) at scroll position (100, 50) must be image pixel
    // (120, 80).
    for (int x = 0; x < 1000; ++x) bitmap.SetPixel(x, y, {uint8_t(x % 256), uint8_t(y % 256), 7});
  }
  view.Update();
  view.SetViewXY(100, 50);
  EXPECT_EQ(view.ViewX(), 100);
  EXPECT_EQ(view.ViewY(), 50);
  const QImage screen = Screen();
  EXPECT_EQ(At(screen, 0, 0), qRgb(100, 50, 7) & 0xFFFFFF);
  EXPECT_EQ(At(screen, 20, 30), qRgb(120, 80, 7) & 0xFFFFFF);
}

// A notch of the wheel moves the desktop's number of lines of 20 pixels,
// as Qt's scroll areas do, down and across.
TEST_F(ViewTest, AWheelNotchScrollsSeveralLines) {
  Place(300, 200);
  Load(1000, 3500, kv24RGB);
  // The number of lines is a desktop setting, so the distance is worked out rather than fixed; 3
  // lines would make 60 pixels.
  const int notch = QApplication::wheelScrollLines() * 20;
  const auto wheel = [this](QPoint angle) {
    const QPointF at(50, 50);
    QWheelEvent event(at, Viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns and does not take ownership, so the event may live on
    // the stack and the position can be checked straight away.
    QApplication::sendEvent(Viewport(), &event);
  };
  // An angle of 120 is one notch; negative values move towards the bottom and the right. The
  // second notch must add to the first, not start anew.
  wheel({0, -120});
  EXPECT_EQ(view.ViewY(), notch);
  wheel({0, -120});
  EXPECT_EQ(view.ViewY(), 2 * notch);
  wheel({-120, 0});
  EXPECT_EQ(view.ViewX(), notch);
}

TEST_F(ViewTest, AChangedImageIsPaintedAnewAfterUpdate) {
  Place(300, 200);
  view.SetAutoShrink(true);
  view.SetAutoStretch(true);
  Load(600, 400, kv24RGB, {255, 0, 0});
  EXPECT_EQ(At(Screen(), 150, 100), 0xFF0000u);
  // Size, format and zoom stay the same here, so only the Update() that follows tells the view
  // that its pixels changed.
  view.Bitmap().Fill({0, 0, 255});
  view.Update();
  EXPECT_EQ(At(Screen(), 150, 100), 0x0000FFu);
  // Now size and format change as well: 300 / 30 = 200 / 20 = 10, and the grey 90 is 0x5A.
  Load(30, 20, kv8g, {90, 90, 90});
  EXPECT_DOUBLE_EQ(view.Zoom(), 10.0);
  EXPECT_EQ(At(Screen(), 150, 100), 0x5A5A5Au);
}

TEST_F(ViewTest, TheResolutionComesFromTheImageParameters) {
  // The two values differ so that mixed-up axes would be noticed.
  view.IOParams().SetDpiX(72);
  view.IOParams().SetDpiY(150);
  EXPECT_EQ(view.DpiX(), 72);
  EXPECT_EQ(view.DpiY(), 150);
}

TEST_F(ViewTest, TheViewIsAWindowOfItsClassUnderTheForm) {
  char name[32] = {};
  GetClassNameA(view.Handle(), name, sizeof name);
  EXPECT_STREQ(name, "TKorvelView");
  EXPECT_EQ(GetParent(view.Handle()), form.Handle());
}

}  // namespace
