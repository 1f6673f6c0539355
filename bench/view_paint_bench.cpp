// Painting a fitted 100-megapixel scan in the image view: the first paint,
// which reduces the image to the window, against one read pass over the
// image's bytes in the same rounds; and the repaints after it, which draw the
// cached copy.
#include <QAbstractScrollArea>
#include <QEvent>
#include <QObject>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_support.h"
#include "vcl/application.h"
#include "view/korvel_view.h"

namespace {

using namespace korvel::bench;

constexpr int32_t kImageWidth = 12500;
constexpr int32_t kImageHeight = 8000;
constexpr int32_t kViewWidth = 843;
constexpr int32_t kViewHeight = 531;

// Counts the paint events of the viewport, so a timing that did not reach
// the view's painting is refused.
class PaintCounter : public QObject {
 public:
  int64_t Count() const { return fCount; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++fCount;
    return QObject::eventFilter(watched, event);
  }

 private:
  int64_t fCount = 0;
};

// Diagonal bands in every channel, so no row or column repeats its neighbour.
void FillPattern(TKVBitmap& bitmap) {
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.Scanline(y);
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      row[3 * x] = static_cast<uint8_t>(x + y);
      row[3 * x + 1] = static_cast<uint8_t>(x - 2 * y);
      row[3 * x + 2] = static_cast<uint8_t>(3 * x + y);
    }
  }
}

// A shown form holding a view of a usual window size with the scan in it,
// fitted to the window.
class Scene {
 public:
  Scene() {
    form.SetClientWidth(kViewWidth);
    form.SetClientHeight(kViewHeight);
    view.SetParent(&form);
    view.SetBounds(0, 0, kViewWidth, kViewHeight);
    view.SetAutoStretch(true);
    view.SetAutoShrink(true);
    view.Bitmap().Allocate(kImageWidth, kImageHeight, kv24RGB);
    FillPattern(view.Bitmap());
    view.Update();
    form.Show();
    Viewport()->installEventFilter(&paints);
  }

  QWidget* Viewport() const { return static_cast<QAbstractScrollArea*>(view.Widget())->viewport(); }

  // Paints the viewport now; ends the run if its paint event did not come.
  void Paint() {
    const int64_t before = paints.Count();
    Viewport()->repaint();
    if (paints.Count() == before) {
      std::fprintf(stderr, "the view was not painted\n");
      std::exit(1);
    }
  }

  TForm form{nullptr};
  TKorvelView view{nullptr};
  PaintCounter paints;
};

// Every byte of the image read once, eight at a time.
uint64_t ReadPass(const TKVBitmap& bitmap) {
  uint64_t sum = 0;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.Scanline(y);
    for (int32_t i = 0; i + 8 <= bitmap.RowLen(); i += 8) {
      uint64_t word;
      std::memcpy(&word, row + i, sizeof word);
      sum += word;
    }
  }
  return sum;
}

bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = RoundsFromArguments(argc, argv, 7);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !HasDisplay()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  TApplication app;
  app.Initialize(argc, argv);
  Scene scene;
  app.ProcessMessages();
  volatile uint64_t sink = 0;
  std::vector<double> paints, passes, ratios;
  for (int round = 0; round < rounds; ++round) {
    paints.push_back(SecondsOf([&] {
      scene.view.Update();
      scene.Paint();
    }));
    passes.push_back(SecondsOf([&] { sink = sink + ReadPass(scene.view.Bitmap()); }));
    ratios.push_back(paints.back() / passes.back());
  }
  std::vector<double> repaints;
  for (int i = 0; i < 5 * rounds; ++i) repaints.push_back(SecondsOf([&] { scene.Paint(); }));
  const TKVBitmap& image = scene.view.Bitmap();
  std::printf(
      "A %d x %d RGB image (%s) fitted to a %d x %d view (zoom %.4f); medians of %d rounds\n",
      image.Width(), image.Height(), Mebibytes(double(image.RowLen()) * image.Height()).c_str(),
      kViewWidth, kViewHeight, scene.view.Zoom(), rounds);
  std::printf("  first paint       %s\n", MillisecondsSpread(paints).c_str());
  std::printf("  one read pass     %s  (reference)\n", MillisecondsSpread(passes).c_str());
  std::printf("  first paint / read pass %s (goal <= 2 on one core)\n",
              RatioSpread(ratios).c_str());
  std::printf("  repaint           %9.3f ms (goal < 1 ms)\n", Median(repaints) * 1e3);
  return 0;
}
