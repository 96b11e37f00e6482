// The view over a 12-megapixel picture (4000 x 3000) in a 1600 x 1000
// viewport, on the offscreen platform: a whole repaint at the zoom steps and
// fitted, and a scroll step of 16 pixels, which moves what stays and paints
// only the uncovered strip.
//
// Argument: zoom in percent (6.25 is given as 6; 0 = fit to window).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <memory>

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/chromelaview.h"
#include "imagelib/core/pximage.h"

namespace {

constexpr DWORD kWidth = 4000;
constexpr DWORD kHeight = 3000;

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_view";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

// Gradients with a little grain: every row and column differs.
std::unique_ptr<PxImage> MakePicture() {
  auto pic = std::make_unique<PxImage>(kWidth, kHeight, 24, 0);
  for (DWORD y = 0; y < kHeight; ++y) {
    BYTE* row = pic->GetBits(y);
    for (DWORD x = 0; x < kWidth; ++x) {
      const BYTE n = BYTE((x * 73856093u ^ y * 19349663u) >> 28);
      row[3 * x] = BYTE(x / 16 + n);
      row[3 * x + 1] = BYTE(y / 12 + n);
      row[3 * x + 2] = BYTE((x + y) / 28 + n);
    }
  }
  return pic;
}

// One document and view for every run: the picture is made once.
struct Scene {
  Scene() {
    doc.m_pSourceImage = MakePicture();
    view.setFrameShape(QFrame::NoFrame);
    view.resize(1600 + view.verticalScrollBar()->sizeHint().width(),
                1000 + view.horizontalScrollBar()->sizeHint().height());
    view.SetDocument(&doc);
    view.show();
    QCoreApplication::processEvents();
  }
  ~Scene() { view.SetDocument(nullptr); }
  void SetZoom(int64_t percent) {
    doc.m_bFitToWindow = percent == 0;
    doc.m_fZoom = percent == 6 ? 0.0625f : float(percent) / 100.0f;
    doc.UpdateAllViews(HINT_IMAGE_CHANGED);
    QCoreApplication::sendPostedEvents();
    view.ScrollToPosition(QPoint(0, 0));
    QCoreApplication::processEvents();
  }
  QApplication& app = App();  // before any widget
  CChromelaDoc doc;
  CChromelaView view;
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_ViewRepaint(benchmark::State& state) {
  Scene& scene = TheScene();
  scene.SetZoom(state.range(0));
  for (auto _ : state) scene.view.viewport()->repaint();
  state.counters["viewport_px"] = double(scene.view.viewport()->width()) * scene.view.viewport()->height();
}

void BM_ViewScrollStep(benchmark::State& state) {
  Scene& scene = TheScene();
  scene.SetZoom(state.range(0));
  QScrollBar* bar = scene.view.verticalScrollBar();
  if (bar->maximum() < 32) {
    state.SkipWithError("nothing to scroll");
    return;
  }
  int step = 16;
  for (auto _ : state) {
    if (bar->value() + step < 0 || bar->value() + step > bar->maximum()) step = -step;
    bar->setValue(bar->value() + step);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  }
}

}  // namespace

BENCHMARK(BM_ViewRepaint)->ArgName("zoom")->Arg(6)->Arg(50)->Arg(100)->Arg(400)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewScrollStep)->ArgName("zoom")->Arg(50)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
