// Rendering the sheet into a picture and a file through the registered
// rasteriser, and generating the drawing through the worker.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/commandids.h"
#include "chromela/doc/workrecorder.h"

namespace {

// Records what it is asked to paint and answers with a grey picture.
class RecordingRasteriser : public SheetRasteriser {
 public:
  float FontHeight(int emSize) const override { return float(emSize); }
  bool Rasterise(const SheetDisplayList& list, int width, int height,
                 PxImage& target) const override {
    ++calls;
    last = list;
    if (!target.Create(DWORD(width), DWORD(height), 24)) return false;
    target.Clear(0x80);
    return true;
  }
  mutable int calls = 0;
  mutable SheetDisplayList last;
};

class SheetRender : public ::testing::Test {
 protected:
  void SetUp() override { previous = SetSheetRasteriser(&rasteriser); }
  void TearDown() override {
    doc.ResetDocument();
    SetSheetRasteriser(previous);
  }

  // Two colours side by side (two regions and their common border), for a
  // sheet of 24 x 16.
  void ImportTwoColours() {
    auto source = doctest::GreyPicture(12, 8, 50);
    for (LONG y = 0; y < 8; ++y)
      for (LONG x = 6; x < 12; ++x) source->SetPixelColor(x, y, RGBQUAD{0, 0, 250, 0});
    doctest::Import(doc, std::move(source));
    doc.m_nOutWidth = 24;
    doc.m_nOutHeight = 16;
  }

  RecordingRasteriser rasteriser;
  SheetRasteriser* previous = nullptr;
  CChromelaDoc doc;
};

}  // namespace

TEST_F(SheetRender, GroundCoversTheWholeTargetAtTheTargetScale) {
  doctest::Import(doc, doctest::GreyPicture(30, 7, 10));
  PxImage target;
  // 100 / 30 and 20 / 7 do not come back to 100 and 20 in float products.
  ASSERT_TRUE(doc.RenderSheetToImage(&target, false, 100, 20));
  EXPECT_EQ(target.GetWidth(), 100u);
  EXPECT_EQ(target.GetHeight(), 20u);
  EXPECT_EQ(target.GetBpp(), 24u);
  EXPECT_EQ(rasteriser.last.groundWidth, 100);
  EXPECT_EQ(rasteriser.last.groundHeight, 20);
  EXPECT_FLOAT_EQ(rasteriser.last.scaleX, 100.0f / 30.0f);
  EXPECT_FLOAT_EQ(rasteriser.last.scaleY, 20.0f / 7.0f);
}

TEST_F(SheetRender, RefusalsDestroyTheTargetAndSayWhy) {
  PxImage target(4, 4, 24, 0);
  EXPECT_FALSE(doc.RenderSheetToImage(&target, false, 10, 10)) << "no source picture";
  EXPECT_FALSE(target.IsValid());
  EXPECT_STRNE(target.GetLastError(), "");

  doctest::Import(doc, doctest::GreyPicture(8, 8, 10));
  for (auto [w, h] : {std::pair{0, 10}, {10, -1}, {100000, 100000}}) {
    target.Create(4, 4, 24);
    EXPECT_FALSE(doc.RenderSheetToImage(&target, false, w, h)) << w << "x" << h;
    EXPECT_FALSE(target.IsValid());
  }
  EXPECT_FALSE(doc.RenderSheetToImage(nullptr, false, 8, 8));

  SetSheetRasteriser(nullptr);
  EXPECT_FALSE(doc.RenderSheetToImage(&target, false, 8, 8));
  EXPECT_STREQ(target.GetLastError(), "RenderSheetToImage : no sheet rasteriser");
  EXPECT_EQ(rasteriser.calls, 0);
}

TEST_F(SheetRender, ExportWritesTheOutputSizeOrSaysWhyNot) {
  const std::filesystem::path dir = testing::TempDir();
  const std::string path = (dir / "chromela_sheet_export.bmp").string();
  std::filesystem::remove(path);
  std::string error;
  EXPECT_FALSE(doc.ExportSheetImage(path, PX_TYPE_BMP, false, &error)) << "no source picture";
  EXPECT_FALSE(std::filesystem::exists(path));

  doctest::Import(doc, doctest::GreyPicture(8, 6, 10));
  doc.m_nOutWidth = 16;
  doc.m_nOutHeight = 12;
  ASSERT_TRUE(doc.ExportSheetImage(path, PX_TYPE_BMP, false, &error)) << error;
  PxImage written(path.c_str(), PX_TYPE_BMP);
  EXPECT_EQ(written.GetWidth(), 16u);
  EXPECT_EQ(written.GetHeight(), 12u);
  std::filesystem::remove(path);

  error.clear();
  EXPECT_FALSE(doc.ExportSheetImage((dir / "no such folder" / "x.bmp").string(), PX_TYPE_BMP,
                                    false, &error));
  EXPECT_FALSE(error.empty()) << "a failed save is reported";
  doc.m_nOutWidth = 0;
  EXPECT_FALSE(doc.ExportSheetImage(path, PX_TYPE_BMP, false)) << "nothing to render";
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SheetRender, GenerateDrawingFillsTheSheetAtTheOutputSize) {
  ImportTwoColours();
  ASSERT_TRUE(doc.StartOperation(ID_GENERATE_DRAWING));
  ASSERT_TRUE(doctest::WaitIdle(doc));

  PxArea** areas = nullptr;
  EXPECT_EQ(doc.GetSourceImage()->GetAreaList(areas), 2);
  EXPECT_EQ(doc.GetSheetImage().GetWidth(), 24u);
  EXPECT_EQ(doc.GetSheetImage().GetHeight(), 16u);
  EXPECT_EQ(rasteriser.calls, 1);
  size_t texts = 0, curves = 0;
  for (const SheetItem& item : rasteriser.last.items) {
    texts += std::holds_alternative<SheetText>(item);
    curves += std::holds_alternative<SheetCurve>(item);
  }
  EXPECT_EQ(texts, 2u);
  EXPECT_GT(curves, 0u);
}

TEST_F(SheetRender, ACancelledSplitEndsTheDrawingWithTheOldKitKept) {
  ImportTwoColours();
  doc.GenerateDrawing();
  ASSERT_EQ(rasteriser.calls, 1);
  PxArea** before = nullptr;
  const int count = doc.GetSourceImage()->GetAreaList(before);

  // The effect picture changes, but the cancel comes before the split.
  doc.GetEffectImage().Clear(0);
  doc.GetSourceImage()->SetEscape(1);
  doc.GenerateDrawing();
  PxArea** after = nullptr;
  EXPECT_EQ(doc.GetSourceImage()->GetAreaList(after), count);
  EXPECT_EQ(after, before);
  EXPECT_EQ(rasteriser.calls, 1) << "no sheet after a cancelled split";
  EXPECT_EQ(doc.GetSheetImage().GetWidth(), 24u);
}

TEST_F(SheetRender, TheRasteriserIsToldWhenTheSourceIsCancelled) {
  doctest::Import(doc, doctest::GreyPicture(10, 10, 10));
  PxImage target;
  ASSERT_TRUE(doc.RenderSheetToImage(&target, false, 10, 10));
  ASSERT_TRUE(rasteriser.last.cancelled);
  EXPECT_FALSE(rasteriser.last.cancelled());
  doc.GetSourceImage()->SetEscape(1);
  EXPECT_TRUE(rasteriser.last.cancelled());
}
