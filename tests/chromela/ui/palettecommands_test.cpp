// Custom colours (32817): the palette window over the separated picture's
// palette, the palette copied back after OK, and the new cut through the
// document's worker when the number of colours changed.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/workrecorder.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/datadialog.h"
#include "chromela/ui/dlgcurpalette.h"
#include "chromela/ui/statusbar.h"
#include "support/photolike.h"
#include "support/scratchdir.h"
#include "uitest.h"

namespace {

const QString kAskRecut = QStringLiteral("颜色数量变化，是否重新进行颜色分区?");
const QString kApply = QStringLiteral("是否应用颜色设置?");
const QString kDelete = QStringLiteral("是否要删除该颜色?");
const QString kTooMany = QStringLiteral("调色板最多只能有255种颜色!");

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

  // A picture separated into five flat bands, 8 columns each, entry k in
  // band k; the source is the same bands in true colour.
  void SeparateBands() {
    static const COLORREF kBands[] = {RGB(200, 30, 30), RGB(30, 160, 40), RGB(40, 60, 200), RGB(230, 220, 60),
                                      RGB(120, 40, 150)};
    auto source = std::make_unique<PxImage>(40, 16, 24, 0);
    ASSERT_TRUE(Effect().Create(40, 16, 8, 0));
    for (BYTE k = 0; k < 5; ++k) Effect().SetPaletteColor(k, kBands[k]);
    for (LONG y = 0; y < 16; ++y) {
      for (LONG x = 0; x < 40; ++x) {
        source->SetPixelColor(x, y, kBands[x / 8]);
        Effect().SetPixelIndex(x, y, BYTE(x / 8));
      }
    }
    Effect().SetPaletteUsedClrCount(5);
    doc->m_pSourceImage = std::move(source);
    doc->m_nColourCount = 5;
    doc->m_nMinRegion = 1;
    before = std::make_unique<PxImage>(Effect());
  }

  // Every pixel shows the colour it had before the palette window, except
  // that an entry's pixels show `recoloured[entry]` when given, and those of
  // `deleted` the nearest of the colours kept from the old palette.
  void ExpectColoursFollowTheEdit(int deleted, const std::vector<std::pair<int, RGBQUAD>>& recoloured,
                                  const std::vector<RGBQUAD>& kept) {
    auto expected = [&](int index) {
      for (const auto& [entry, colour] : recoloured)
        if (entry == index) return colour;
      const RGBQUAD old = before->GetPalette()[index];
      if (index != deleted) return old;
      RGBQUAD best{};
      int bestDistance = 1 << 30;
      for (const RGBQUAD& k : kept) {
        const int db = k.rgbBlue - old.rgbBlue, dg = k.rgbGreen - old.rgbGreen, dr = k.rgbRed - old.rgbRed;
        if (db * db + dg * dg + dr * dr < bestDistance) {
          bestDistance = db * db + dg * dg + dr * dr;
          best = k;
        }
      }
      return best;
    };
    for (LONG y = 0; y < LONG(before->GetHeight()); ++y)
      for (LONG x = 0; x < LONG(before->GetWidth()); ++x)
        ASSERT_TRUE(SameQuad(Effect().GetPixelColor(x, y, false), expected(before->GetPixelIndex(x, y))))
            << x << "," << y;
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
  // A used count beyond the palette (a damaged project) is bounded by the palette.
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
  doctest::WorkRecorder views;
  doc->AddObserver(&views);
  RunCustomColours([](DlgCurPalette& dlg) {
    Press(dlg, 1013);
    Press(dlg, 1016);
  });
  doc->RemoveObserver(&views);
  // Without a new cut the view shows the edited picture at once.
  const std::vector<doctest::DocEvent> updates = views.Of(doctest::DocEvent::Update);
  EXPECT_TRUE(std::any_of(updates.begin(), updates.end(),
                          [](const doctest::DocEvent& e) { return e.value == CChromelaDocObserver::HintRepaint; }));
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
  EXPECT_EQ(doc->GetUndoPos(), 1) << "the picture before the window";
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
  EXPECT_EQ(doc->GetUndoPos(), 2) << "the picture before the window, then before the cut";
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

TEST_F(CustomColoursTest, DeletedRecolouredAndAddedColoursKeepEveryPixelsColour) {
  ASSERT_NO_FATAL_FAILURE(SeparateBands());
  ui.messageAnswers = {IDYES};
  ui.colourAnswers = {RGB(1, 2, 3), RGB(250, 250, 250)};
  RunCustomColours([](DlgCurPalette& dlg) {
    ClickCell(dlg, 2);  // the middle entry goes
    Press(dlg, 1015);
    QTest::mouseDClick(dlg.m_PanelPalette.viewport(), Qt::LeftButton, {}, QPoint(10, 10));  // entry 0
    QApplication::processEvents();
    Press(dlg, 1013);
    QTest::keyClick(&dlg, Qt::Key_Return);
  });
  ASSERT_EQ(edited.size(), 5u);
  EXPECT_EQ(ui.MessageTexts(), std::vector<QString>{kDelete}) << "as many colours as before: no new cut";
  EXPECT_EQ(Effect().GetPaletteUsedClrCount(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(SameQuad(Effect().GetPalette()[i], edited[size_t(i)])) << i;
  // Entries 0, 1, 3, 4 were kept (0 in its new colour); the added one has no pixels.
  const std::vector<RGBQUAD> kept(edited.begin(), edited.begin() + 4);
  ExpectColoursFollowTheEdit(2, {{0, RGBQUAD{3, 2, 1, 0}}}, kept);
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 40; ++x) EXPECT_NE(Effect().GetPixelIndex(x, y), 4) << x << "," << y;

  // One Ctrl+Z: the picture as it was before the window.
  ASSERT_EQ(doc->GetUndoPos(), 1);
  EXPECT_TRUE(Frame().OnCommand(ID_EDIT_UNDO));
  EXPECT_TRUE(doctest::SamePixels(Effect(), *before));
  EXPECT_EQ(Effect().GetPaletteUsedClrCount(), 5u);
  EXPECT_TRUE(Frame().OnCommand(ID_EDIT_REDO));
  ExpectColoursFollowTheEdit(2, {{0, RGBQUAD{3, 2, 1, 0}}}, kept);
}

TEST_F(CustomColoursTest, ANewCutAfterADeletionKeepsThePicturesLook) {
  ASSERT_NO_FATAL_FAILURE(SeparateBands());
  const RGBQUAD removed = before->GetPalette()[2];
  ui.messageAnswers = {IDYES, IDYES};
  RunCustomColours([](DlgCurPalette& dlg) {
    ClickCell(dlg, 2);
    Press(dlg, 1015);
    QTest::keyClick(&dlg, Qt::Key_Return);
  });
  ASSERT_EQ(edited.size(), 4u);
  EXPECT_EQ(ui.MessageTexts(), (std::vector<QString>{kDelete, kAskRecut}));
  ASSERT_TRUE(SpinUntil([&] { return !doc->IsBusy(); }));
  ASSERT_EQ(ui.messages.size(), 2u) << ui.messages.back().text;

  // The cut of the remapped picture onto the four colours changes no colour.
  EXPECT_EQ(Effect().GetPaletteUsedClrCount(), 4u);
  ExpectColoursFollowTheEdit(2, {}, edited);
  for (LONG x = 0; x < 40; ++x) EXPECT_FALSE(SameQuad(Effect().GetPixelColor(x, 3, false), removed)) << x;

  // The cut and the palette edit are a step each.
  ASSERT_EQ(doc->GetUndoPos(), 2);
  EXPECT_TRUE(Frame().OnCommand(ID_EDIT_UNDO));
  EXPECT_EQ(Effect().GetPaletteUsedClrCount(), 4u);
  ExpectColoursFollowTheEdit(2, {}, edited);
  EXPECT_TRUE(Frame().OnCommand(ID_EDIT_UNDO));
  EXPECT_TRUE(doctest::SamePixels(Effect(), *before));
  EXPECT_EQ(Effect().GetPaletteUsedClrCount(), 5u);
}

TEST_F(CustomColoursTest, AColourBeyondWhatTheCutTakesIsRefused) {
  // A separated picture of 254 colours, each in use.
  doc->m_pSourceImage = std::make_unique<PxImage>(testsupport::PhotoLike(16, 16, 5));
  Effect().Create(16, 16, 8, 0);
  for (int i = 0; i < 254; ++i) Effect().SetPaletteColor(BYTE(i), BYTE(i), BYTE(255 - i), BYTE(i / 2 + 100));
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) Effect().SetPixelIndex(x, y, BYTE((y * 16 + x) % 254));
  Effect().SetPaletteUsedClrCount(254);
  before = std::make_unique<PxImage>(Effect());

  ui.colourAnswers = {RGB(1, 2, 3), RGB(4, 5, 6)};
  ui.messageAnswers = {IDOK, IDYES};
  RunCustomColours([](DlgCurPalette& dlg) {
    Press(dlg, 1013);  // the 255th
    Press(dlg, 1013);  // one more: refused before the colour dialog
    QTest::keyClick(&dlg, Qt::Key_Return);
  });
  ASSERT_EQ(edited.size(), 255u);
  EXPECT_EQ(ui.colourStarts.size(), 1u);
  ASSERT_EQ(ui.MessageTexts(), (std::vector<QString>{kTooMany, kAskRecut}));
  EXPECT_EQ(ui.messages[0].caption, "提示");
  EXPECT_EQ(ui.messages[0].buttons, MsgButtons::Ok);
  EXPECT_TRUE(ui.messages[0].owned);

  // The cut onto the 255 colours goes through.
  ASSERT_TRUE(SpinUntil([&] { return !doc->IsBusy(); }));
  EXPECT_EQ(ui.messages.size(), 2u) << ui.messages.back().text;
  EXPECT_GT(Effect().GetPaletteUsedClrCount(), 0u);
  EXPECT_LE(Effect().GetPaletteUsedClrCount(), 255u);
}

// Undo and redo keep each state's colours in use, through to a saved and
// reopened project and the palette window.
TEST_F(CustomColoursTest, TheColoursInUseSurviveUndoRedoAndAProject) {
  doctest::Import(*doc, std::make_unique<PxImage>(testsupport::PhotoLike(32, 24, 7)));
  ui.dialogScripts.push_back([](QDialog& d) {
    d.findChild<QLineEdit*>(QStringLiteral("edit1001"))->setText("6");
    d.findChild<QLineEdit*>(QStringLiteral("edit1002"))->setText("1");
    static_cast<CDataDialog&>(d).OkButton()->click();
    return d.result();
  });
  ASSERT_TRUE(Frame().OnCommand(ID_COLOUR_SEPARATE));
  ASSERT_TRUE(SpinUntil([&] { return !doc->IsBusy(); }));
  const unsigned separated = Effect().GetPaletteUsedClrCount();
  ASSERT_GT(separated, 0u);
  ASSERT_LE(separated, 6u);

  testsupport::ScratchDir dir;
  const std::string project = dir.File("kit.Cro");
  auto run = [&](int id) {
    EXPECT_TRUE(Frame().OnCommand(id)) << id;
    EXPECT_TRUE(SpinUntil([&] { return !doc->IsBusy(); })) << id;
  };
  struct Step {
    const char* what;
    std::function<void()> action;
    unsigned used;  // the effect picture's colours in use afterwards
  };
  const Step steps[] = {
      // Pushes twice; the effect picture stays the separated one.
      {"brightness up", [&] { run(ID_BRIGHTNESS_UP); }, separated},
      {"undo", [&] { run(ID_EDIT_UNDO); }, separated},
      {"undo", [&] { run(ID_EDIT_UNDO); }, separated},
      {"undo to the copy of the photo", [&] { run(ID_EDIT_UNDO); }, 0},
      {"redo", [&] { run(ID_EDIT_REDO); }, separated},
      {"redo", [&] { run(ID_EDIT_REDO); }, separated},
      {"undo", [&] { run(ID_EDIT_UNDO); }, separated},
      {"save as",
       [&] {
         ui.fileAnswers.push_back(FileDialogResult{QString::fromStdString(project), 0});
         run(ID_FILE_SAVE_AS);
       },
       separated},
      {"reopen",
       [&] {
         ui.messageAnswers.push_back(IDNO);  // not saved again
         ui.fileAnswers.push_back(FileDialogResult{QString::fromStdString(project), 0});
         run(ID_FILE_OPEN);
       },
       separated},
  };
  for (const Step& step : steps) {
    step.action();
    EXPECT_EQ(Effect().GetPaletteUsedClrCount(), step.used) << step.what;
  }
  EXPECT_EQ(ui.MessageTexts(), std::vector<QString>{"当前有已打开的工程，是否保存?"});

  // The window shows the separation's colours, and a colour can be added.
  ui.messages.clear();
  ui.colourAnswers = {RGB(1, 2, 3)};
  ui.messageAnswers = {IDYES};
  RunCustomColours([](DlgCurPalette& dlg) {
    Press(dlg, 1013);
    QTest::keyClick(&dlg, Qt::Key_Return);
  });
  EXPECT_EQ(shownPalette.size(), separated);
  ASSERT_TRUE(SpinUntil([&] { return !doc->IsBusy(); }));
  EXPECT_EQ(ui.MessageTexts(), std::vector<QString>{kAskRecut}) << "the cut went through";
  EXPECT_LE(Effect().GetPaletteUsedClrCount(), separated + 1);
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
