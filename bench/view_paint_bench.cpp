// Painting a fitted 100-megapixel scan in the image view: the first paint,
// which converts and scales the image, and the repaints after it, which draw
// the cached copy.
#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QObject>
#include <cstdint>
#include <functional>

#include "vcl/application.h"
#include "view/korvel_view.h"

namespace {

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

  // Paints the viewport now and fails the run if its paint event did not come.
  void Paint(benchmark::State& state) {
    const int64_t before = paints.Count();
    Viewport()->repaint();
    if (paints.Count() == before) state.SkipWithError("the view was not painted");
  }

  TForm form{nullptr};
  TKorvelView view{nullptr};
  PaintCounter paints;
};

// The first paint after the image changed: conversion and reduction to the
// window, then the drawing.
void BM_FirstPaint(benchmark::State& state, Scene& scene) {
  for (auto _ : state) {
    scene.view.Update();
    scene.Paint(state);
  }
  state.counters["zoom"] = scene.view.Zoom();
}

// Full repaints of the fitted image once its scaled copy exists.
void BM_Repaint(benchmark::State& state, Scene& scene) {
  scene.view.Update();
  scene.Paint(state);
  for (auto _ : state) scene.Paint(state);
  state.counters["zoom"] = scene.view.Zoom();
}

bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !HasDisplay()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  TApplication app;
  app.Initialize(argc, argv);
  Scene scene;
  app.ProcessMessages();

  benchmark::RegisterBenchmark("BM_FirstPaint", BM_FirstPaint, std::ref(scene))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(7)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("BM_Repaint", BM_Repaint, std::ref(scene))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(15)
      ->ReportAggregatesOnly(true);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
