// Custom colours (32817): the palette window over the separated picture's
// palette, the palette copied back after OK, and the new cut through the
// document's worker when the number of colours changed.

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/dlgcurpalette.h"
#include "chromela/ui/statusbar.h"
#include "support/photolike.h"
#include "uitest.h"

namespace {

const QString kAskRecut = QStringLiteral("颜色数量变化，是否重新进行颜色分区?");
const QString kApply = QStringLiteral("是否应用颜色设置?");
const QString kDelete = QStringLiteral("是否要删除该颜色?");

bool SameQuad(const RGBQUAD& a, const RGBQUAD& b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed;
}

class CustomColoursTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Start();
    doc = app->GetDocument();
  }
  void TearDown() override {
    doc->ResetDocument();
    AppTest::TearDown();
  }

  // A photograph cut to six colours, as the separation leaves it.
  void Separate() {
    doc->m_pSourceImage = std::make_unique<PxImage>(testsupport::PhotoLike(32, 24, 7));
    doc->GetEffectImage().Copy(*doc->GetSourceImage());
    doc->m_nColourCount = 6;
    doc->m_nMinRegion = 1;
    ASSERT_TRUE(doc->SeparateColours(false)) << doc->GetEffectImage().GetLastError();
    ASSERT_EQ(Effect().GetPaletteUsedClrCount(), 6u);
    ASSERT_GE(Effect().GetNumColors(), 6u);
    before = std::make_unique<PxImage>(Effect());
  }

  PxImage& Effect() { return doc->GetEffectImage(); }
  std::vector<RGBQUAD> EffectPalette(int count) {
    const RGBQUAD* p = Effect().GetPalette();
    return std::vector<RGBQUAD>(p, p + count);
  }
  bool PixelsUnchanged() {
    for (LONG y = 0; y < 24; ++y)
      for (LONG x = 0; x < 32; ++x)
        if (Effect().GetPixelIndex(x, y) != before->GetPixelIndex(x, y)) return false;
    return true;
  }

  // What the user does in the palette window while the command runs it.
  using Script = std::function<void(DlgCurPalette&)>;
  void RunCustomColours(const Script& script) {
    ui.dialogScripts.push_back([this, script](QDialog& d) {
      auto& dlg = dynamic_cast<DlgCurPalette&>(d);
      shownPalette.clear();
      int count = 0;
      const RGBQUAD* p = dlg.m_PanelPalette.GetShowPalette(count);
      shownPalette.assign(p, p + count);
      dlg.show();
      script(dlg);
      edited.clear();
      p = dlg.m_PanelPalette.GetShowPalette(count);
      edited.assign(p, p + count);
      return dlg.result();
    });
    EXPECT_TRUE(Frame().OnCommand(ID_CUSTOM_COLOURS));
  }

  static void Press(DlgCurPalette& dlg, int id) {
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("button%1").arg(id)), Qt::LeftButton);
  }
  static void ClickCell(DlgCurPalette& dlg, int index) {
    const int columns = dlg.m_PanelPalette.Grid().Columns();
    QTest::mouseClick(dlg.m_PanelPalette.viewport(), Qt::LeftButton, {},
                      QPoint(20 * (index % columns) + 10, 20 * (index / columns) + 10));
    QApplication::processEvents();
  }

  CChromelaDoc* doc = nullptr;
  std::unique_ptr<PxImage> before;
  std::vector<RGBQUAD> shownPalette;
  std::vector<RGBQUAD> edited;
};

TEST_F(CustomColoursTest, WithoutASeparatedPictureAsksForTheSeparation) {
  // No picture; a true-colour picture; a palette picture with no colour in use.
  const std::function<void()> setups[] = {
      [] {},
      [this] { Effect().Copy(testsupport::PhotoLike(8, 8)); },
      [this] {
        Effect().Create(8, 8, 8, 0);
        Effect().SetPaletteUsedClrCount(0);
      },
  };
  for (const auto& setup : setups) {
    ui.messages.clear();
    setup();
    EXPECT_TRUE(Frame().OnCommand(ID_CUSTOM_COLOURS));
    EXPECT_EQ(ui.MessageTexts(), std::vector<QString>{"请先对图像进行分色处理!"});
    EXPECT_TRUE(ui.dialogTitles.empty());
  }
  // The palette-window command shows nothing.
  ui.messages.clear();
  EXPECT_TRUE(Frame().OnCommand(ID_PALETTE_WINDOW));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ui.dialogTitles.empty());
}

TEST_F(CustomColoursTest, TheWindowShowsTheColoursInUseOnly) {
  Separate();
  // After an undo copy the used count may exceed the palette: the palette bounds it.
  RunCustomColours([](DlgCurPalette&) {});
  EXPECT_EQ(ui.dialogTitles, std::vector<QString>{"调色板"});
  ASSERT_EQ(shownPalette.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(SameQuad(shownPalette[i], Effect().GetPalette()[i])) << i;

  Effect().SetPaletteUsedClrCount(100000);
  RunCustomColours([](DlgCurPalette&) {});
  EXPECT_EQ(shownPalette.size(), Effect().GetNumColors());
}

TEST_F(CustomColoursTest, EscLeavesTheDocumentsPalette) {
  Separate();
  ui.messageAnswers = {IDYES};
  RunCustomColours([](DlgCurPalette& dlg) {
    Press(dlg, 1015);  // the current white goes, if there is one
    dlg.m_PanelPalette.AddNewColor(RGB(1, 2, 3));
    QTest::keyClick(&dlg, Qt::Key_Escape);
  });
  EXPECT_EQ(Effect().GetPaletteUsedClrCount(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(SameQuad(Effect().GetPalette()[i], before->GetPalette()[i])) << i;
  EXPECT_TRUE(PixelsUnchanged());
  EXPECT_EQ(ui.MessageTexts(), std::vector<QString>{kDelete});
  EXPECT_FALSE(doc->IsBusy());
}

TEST_F(CustomColoursTest, ARecolouredCellRecoloursThePictureWithoutANewCut) {
  Separate();
  ui.colourAnswers.push_back(RGB(1, 2, 3));
  RunCustomColours([](DlgCurPalette& dlg) {
    ClickCell(dlg, 0);
    QTest::mouseDClick(dlg.m_PanelPalette.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    QTest::keyClick(&dlg, Qt::Key_Return);
  });
  const std::vector<RGBQUAD> palette = EffectPalette(6);
  EXPECT_TRUE(SameQuad(palette[0], RGBQUAD{3, 2, 1, 0}));
  for (int i = 1; i < 6; ++i) EXPECT_TRUE(SameQuad(palette[i], before->GetPalette()[i])) << i;
  EXPECT_EQ(Effect().GetPaletteUsedClrCount(), 6u);
  EXPECT_TRUE(PixelsUnchanged());
  EXPECT_TRUE(ui.messages.empty());  // no question: the number of colours stayed
  EXPECT_FALSE(doc->IsBusy());
  EXPECT_EQ(doc->m_nCurAction, 0);
}

TEST_F(CustomColoursTest, AnAddedColourAnsweredNoKeepsThePaletteWithoutACut) {
  Separate();
  ui.colourAnswers.push_back(RGB(1, 2, 3));
  ui.messageAnswers = {IDYES, IDNO};
  RunCustomColours([](DlgCurPalette& dlg) {
    Press(dlg, 1013);
    Press(dlg, 1016);
  });
  ASSERT_EQ(edited.size(), 7u);
  EXPECT_EQ(ui.MessageTexts(), (std::vector<QString>{kApply, kAskRecut}));
  const ScriptedUiServices::Message& ask = ui.messages.back();
  EXPECT_EQ(ask.caption, "提示");
  EXPECT_EQ(ask.buttons, MsgButtons::YesNo);
  EXPECT_EQ(ask.icon, MsgIcon::None);
  EXPECT_FALSE(ask.owned);

  EXPECT_EQ(Effect().GetPaletteUsedClrCount(), 7u);
  const std::vector<RGBQUAD> palette = EffectPalette(7);
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(SameQuad(palette[i], edited[i])) << i;
  EXPECT_TRUE(SameQuad(palette[6], RGBQUAD{3, 2, 1, 0}));
  EXPECT_TRUE(PixelsUnchanged());
  EXPECT_FALSE(doc->IsBusy());
  EXPECT_EQ(doc->GetUndoPos(), 0);
}

TEST_F(CustomColoursTest, ADeletedColourAnsweredYesCutsThePictureOntoTheEditedPalette) {
  Separate();
  ui.messageAnswers = {IDYES, IDYES};
  RunCustomColours([](DlgCurPalette& dlg) {
    ClickCell(dlg, 2);
    Press(dlg, 1015);
    QTest::keyClick(&dlg, Qt::Key_Return);
  });
  ASSERT_EQ(edited.size(), 5u);
  EXPECT_EQ(ui.MessageTexts(), (std::vector<QString>{kDelete, kAskRecut}));
  EXPECT_EQ(doc->m_nCurAction, ID_CUSTOM_COLOURS);
  ASSERT_TRUE(SpinUntil([&] { return !doc->IsBusy(); }));
  EXPECT_EQ(ui.messages.size(), 2u) << "the cut failed: " << ui.messages.back().text.toStdString();

  // The segmentation keeps the colours still in use after merging, all of
  // them from the edited palette; the removed colour is gone.
  const unsigned used = Effect().GetPaletteUsedClrCount();
  ASSERT_GE(used, 1u);
  ASSERT_LE(used, 5u);
  auto inEdited = [&](const RGBQUAD& q) {
    return std::any_of(edited.begin(), edited.end(), [&](const RGBQUAD& e) { return SameQuad(e, q); });
  };
  for (unsigned i = 0; i < used; ++i) EXPECT_TRUE(inEdited(Effect().GetPalette()[i])) << i;
  const RGBQUAD removed = before->GetPalette()[2];
  for (LONG y = 0; y < 24; ++y) {
    for (LONG x = 0; x < 32; ++x) {
      ASSERT_LT(Effect().GetPixelIndex(x, y), used) << x << "," << y;
      EXPECT_FALSE(SameQuad(Effect().GetPixelColor(x, y, false), removed));
    }
  }
  EXPECT_EQ(doc->GetUndoPos(), 1);
}

TEST_F(CustomColoursTest, EveryColourDeletedIsRefused) {
  Separate();
  // Six deletions of the first cell, then apply.
  ui.messageAnswers = {IDYES, IDYES, IDYES, IDYES, IDYES, IDYES, IDYES};
  RunCustomColours([](DlgCurPalette& dlg) {
    for (int i = 0; i < 6; ++i) {
      ClickCell(dlg, 0);
      Press(dlg, 1015);
    }
    Press(dlg, 1016);
  });
  EXPECT_TRUE(edited.empty());
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back().text, "调色板中至少要保留一种颜色!");
  EXPECT_EQ(ui.messages.back().buttons, MsgButtons::Ok);
  const std::vector<QString> texts = ui.MessageTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), kAskRecut), 0);
  EXPECT_EQ(Effect().GetPaletteUsedClrCount(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(SameQuad(Effect().GetPalette()[i], before->GetPalette()[i])) << i;
  EXPECT_TRUE(PixelsUnchanged());
  EXPECT_FALSE(doc->IsBusy());
}

TEST_F(CustomColoursTest, RefusedWhileAnOperationRuns) {
  Separate();
  ASSERT_TRUE(doc->StartOperation(ID_SMOOTH));
  EXPECT_TRUE(Frame().OnCommand(ID_CUSTOM_COLOURS));
  EXPECT_EQ(ui.beeps, 1);
  EXPECT_TRUE(ui.dialogTitles.empty());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(Frame().GetStatusBar()->GetPaneText(0), "正在处理图像，请稍候...");
  ASSERT_TRUE(SpinUntil([&] { return !doc->IsBusy(); }));
}

}  // namespace
