// Saving the kit of a 2560 x 1600 photo (mate-backgrounds' YellowFlower.jpg; a
// photo-like picture made in memory when the data is missing): the source
// picture with its regions, the effect picture and the sheet, through the
// document's SaveProject into a scratch folder. The kit is made once, as the
// program makes it: 32 colours, minimum region 10, the sheet at the picture's
// own size with the program's rasteriser.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "benchapp.h"
#include "benchutil.h"
#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/sheetdisplaylist.h"
#include "chromela/ui/sheetpainter.h"
#include "imagelib/core/pximage.h"
#include "imagelib/regions/pxarea.h"
#include "tests/support/photolike.h"

namespace {

constexpr DWORD kWidth = 2560, kHeight = 1600;

struct Kit {
  Kit() {
      SetSheetRasteriser(&QtSheetRasteriser::Instance());
    std::string error;
    const std::string photo = benchutil::TestDataFile("mate/YellowFlower.jpg");
    if (photo.empty() || !doc.ImportImageFile(photo, error)) {
      doc.m_pSourceImage = std::make_unique<PxImage>(testsupport::PhotoLike(kWidth, kHeight, 3));
      doc.GetEffectImage().Copy(*doc.m_pSourceImage);
      doc.m_nOutWidth = int(kWidth);
      doc.m_nOutHeight = int(kHeight);
    }
    doc.m_nColourCount = 32;
    doc.m_nMinRegion = 10;
    ok = doc.SeparateColours(false);
    if (ok) doc.GenerateDrawing();
    PxArea** list = nullptr;
    regions = doc.GetSourceImage()->GetAreaList(list);
    ok = ok && regions > 0 && doc.GetSheetImage().IsValid();
  }
  CChromelaDoc doc;
  int regions = 0;
  bool ok = false;
};

Kit& TheKit() {
  static Kit kit;
  return kit;
}

void BM_SaveProject(benchmark::State& state) {
  Kit& kit = TheKit();
  if (!kit.ok) {
    state.SkipWithError("the kit could not be made");
    return;
  }
  QTemporaryDir dir;
  const std::string path = QFile::encodeName(dir.filePath(QStringLiteral("kit.Cro"))).toStdString();
  for (auto _ : state) {
    std::string error;
    if (!kit.doc.SaveProject(path, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["file_MB"] = double(QFile(QString::fromStdString(path)).size()) / (1024.0 * 1024.0);
  state.counters["regions"] = kit.regions;
}

}  // namespace

BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

int main(int argc, char** argv) { return benchutil::RunWithApplication(argc, argv); }
