// The processing commands as the menus run them: preconditions, dialogs,
// messages and refusals while an operation runs.

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <chrono>
#include <functional>
#include <thread>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/workrecorder.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/datadialog.h"
#include "chromela/ui/statusbar.h"
#include "support/photolike.h"
#include "support/scratchdir.h"
#include "uitest.h"

namespace {

class ProcessingCommands : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Start();
  }
  void TearDown() override {
    Doc().ResetDocument();
    AppTest::TearDown();
  }

  CChromelaDoc& Doc() { return *app->GetDocument(); }
  void ImportPhoto(DWORD w = 24, DWORD h = 16) {
    doctest::Import(Doc(), std::make_unique<PxImage>(testsupport::PhotoLike(w, h, 3)));
  }
  // Lets the queued notices run until the document is idle.
  bool WaitIdle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Doc().IsBusy()) {
      if (std::chrono::steady_clock::now() > end) return false;
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QCoreApplication::processEvents();
    return true;
  }
  // The next dialog gets `edit` and then OK.
  void AcceptNextDialog(std::function<void(QDialog&)> edit = {}) {
    ui.dialogScripts.push_back([edit](QDialog& d) {
      if (edit) edit(d);
      auto& dlg = static_cast<CDataDialog&>(d);
      dlg.OkButton()->click();
      return d.result();
    });
  }
  static void Type(QDialog& d, int id, const QString& text) {
    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("edit%1").arg(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(text);
  }
};

}  // namespace

TEST_F(ProcessingCommands, WithoutAPictureOnlyGenerateDrawingAsks) {
  for (int id : std::initializer_list<int>{ID_RESIZE_IMAGE, ID_DECREASE_BPP, ID_COLOUR_SEPARATE, ID_BRIGHTNESS_UP,
                 ID_ROTATE_RIGHT, ID_SMOOTH, ID_CANVAS_SIZE}) {
    EXPECT_TRUE(Action(id) == nullptr || Action(id)->isEnabled()) << id;
    ASSERT_TRUE(Frame().OnCommand(id)) << id;
    ASSERT_TRUE(WaitIdle());
  }
  EXPECT_TRUE(ui.dialogTitles.empty());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(Doc().GetUndoPos(), 0);

  // Cancelled: nothing else happens.
  ASSERT_TRUE(Frame().OnCommand(ID_GENERATE_DRAWING));
  EXPECT_EQ(ui.dialogTitles, std::vector<QString>{"边界平滑"});
  EXPECT_FALSE(Doc().IsBusy());
}

TEST_F(ProcessingCommands, SeparateThenGenerateThroughTheDialogs) {
  ImportPhoto(32, 24);
  Doc().m_nOutWidth = 64;
  Doc().m_nOutHeight = 48;
  AcceptNextDialog([](QDialog& d) {
    Type(d, 1001, "6");
    Type(d, 1002, "2");
  });
  ASSERT_TRUE(Frame().OnCommand(ID_COLOUR_SEPARATE));
  EXPECT_EQ(ui.dialogTitles.back(), "色块区分");
  EXPECT_EQ(Doc().m_nColourCount, 6);
  EXPECT_EQ(Doc().m_nMinRegion, 2);
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_LE(Doc().GetEffectImage().GetPaletteUsedClrCount(), 6u);

  AcceptNextDialog([](QDialog& d) { Type(d, 1014, "60"); });
  ASSERT_TRUE(Frame().OnCommand(ID_GENERATE_DRAWING));
  EXPECT_EQ(Doc().m_nKeepPercent, 40);
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(ui.messages.empty());
  PxArea** areas = nullptr;
  EXPECT_GT(Doc().GetSourceImage()->GetAreaList(areas), 0);
  EXPECT_EQ(Doc().GetSheetImage().GetWidth(), 64u);
  EXPECT_EQ(Doc().GetSheetImage().GetHeight(), 48u);
}

TEST_F(ProcessingCommands, GenerateDrawingAfterTurningTheSourceAloneSaysSo) {
  ImportPhoto(24, 16);
  ASSERT_TRUE(Frame().OnCommand(ID_ROTATE_LEFT));
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(Frame().OnCommand(ID_GENERATE_DRAWING));
  EXPECT_EQ(ui.MessageTexts(), std::vector<QString>{"请先对图像进行分色处理!"});
  EXPECT_TRUE(ui.dialogTitles.empty());
  EXPECT_FALSE(Doc().IsBusy());
}

TEST_F(ProcessingCommands, AfterASeparationATurnedSourceIsNotDrawnAndTheMessageSaysWhatToDo) {
  ImportPhoto(24, 16);
  Doc().m_nOutWidth = 48;
  Doc().m_nOutHeight = 32;
  AcceptNextDialog([](QDialog& d) {
    Type(d, 1001, "6");
    Type(d, 1002, "2");
  });
  ASSERT_TRUE(Frame().OnCommand(ID_COLOUR_SEPARATE));
  ASSERT_TRUE(WaitIdle());
  AcceptNextDialog();
  ASSERT_TRUE(Frame().OnCommand(ID_GENERATE_DRAWING));
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(ui.messages.empty());
  ASSERT_EQ(Doc().GetSheetImage().GetWidth(), 48u);
  const PxImage sheet(Doc().GetSheetImage());

  ASSERT_TRUE(Frame().OnCommand(ID_ROTATE_LEFT));
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(SpinUntil([&] { return Frame().GetStatusBar()->GetPaneText(2).startsWith("Time (s): "); }));
  const QString rotated = Frame().GetStatusBar()->GetPaneText(2);
  ui.dialogTitles.clear();
  ASSERT_TRUE(Frame().OnCommand(ID_GENERATE_DRAWING));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ui.MessageTexts(), std::vector<QString>{QString::fromUtf8(CChromelaDoc::kSeparateAgainText)});
  EXPECT_TRUE(ui.dialogTitles.empty()) << "refused before the smoothing dialog";
  EXPECT_FALSE(Doc().IsBusy());
  EXPECT_EQ(Frame().GetStatusBar()->GetPaneText(2), rotated) << "no time claimed for a drawing";
  EXPECT_TRUE(doctest::SamePixels(Doc().GetSheetImage(), sheet)) << "the sheet there was stays";

  // Separated again, the turned picture is drawn.
  ui.messages.clear();
  AcceptNextDialog();
  ASSERT_TRUE(Frame().OnCommand(ID_COLOUR_SEPARATE));
  ASSERT_TRUE(WaitIdle());
  AcceptNextDialog();
  ASSERT_TRUE(Frame().OnCommand(ID_GENERATE_DRAWING));
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(ui.messages.empty());
  PxArea** areas = nullptr;
  EXPECT_GT(Doc().GetSourceImage()->GetAreaList(areas), 0);
}

// A drawing that the worker cannot finish (here: a project whose output size
// is 0 x 0) is reported like every failed operation, and the status bar and
// the sheet show no result for it.
TEST_F(ProcessingCommands, AFailedDrawingIsReportedAndClaimsNoResult) {
  testsupport::ScratchDir dir;
  const std::string project = dir.File("kit.Cro");
  {
    CChromelaDoc kit;
    doctest::Import(kit, std::make_unique<PxImage>(testsupport::PhotoLike(24, 16, 3)));
    kit.m_nColourCount = 6;
    kit.m_nMinRegion = 2;
    ASSERT_TRUE(kit.SeparateColours(false));
    kit.m_nOutWidth = 24;
    kit.m_nOutHeight = 16;
    ASSERT_TRUE(kit.GenerateDrawing()) << kit.GetSourceImage()->GetLastError();
    kit.m_nOutWidth = 0;
    kit.m_nOutHeight = 0;
    std::string error;
    ASSERT_TRUE(kit.SaveProject(project, error)) << error;
  }
  ui.fileAnswers.push_back(FileDialogResult{QString::fromStdString(project), 0});
  ASSERT_TRUE(Frame().OnCommand(ID_FILE_OPEN));
  ASSERT_TRUE(Doc().GetSheetImage().IsValid());
  ASSERT_EQ(Doc().m_nOutWidth, 0);
  const PxImage sheet(Doc().GetSheetImage());
  // The open's status notices come round the queue: let them land before the
  // pane is marked, so that only the drawing's notices change it.
  QCoreApplication::sendPostedEvents();
  Frame().GetStatusBar()->SetPaneText(2, "marked");

  AcceptNextDialog();
  ASSERT_TRUE(Frame().OnCommand(ID_GENERATE_DRAWING));
  ASSERT_TRUE(SpinUntil([&] { return !ui.messages.empty() && !Doc().IsBusy(); }));
  // The finished notice comes round the queue after the document is idle,
  // after the progress notices.
  ASSERT_TRUE(SpinUntil([&] {
    const QString pane = Frame().GetStatusBar()->GetPaneText(2);
    return pane != "marked" && !pane.endsWith(" %");
  }));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "RenderSheetToImage : the sheet size is out of range");
  EXPECT_FALSE(Frame().GetStatusBar()->GetPaneText(2).startsWith("Time")) << Frame().GetStatusBar()->GetPaneText(2);
  EXPECT_TRUE(doctest::SamePixels(Doc().GetSheetImage(), sheet)) << "the sheet there was stays";
}

TEST_F(ProcessingCommands, ResizeStartsFromTheSourceSize) {
  ImportPhoto(24, 16);
  QString shown;
  AcceptNextDialog([&](QDialog& d) {
    shown = d.findChild<QLineEdit*>(QStringLiteral("edit1012"))->text() + "x" +
            d.findChild<QLineEdit*>(QStringLiteral("edit1001"))->text();
    Type(d, 1012, "12");
    Type(d, 1001, "8");
  });
  ASSERT_TRUE(Frame().OnCommand(ID_RESIZE_IMAGE));
  EXPECT_EQ(shown, "24x16");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Doc().GetSourceImage()->GetWidth(), 12u);
  EXPECT_EQ(Doc().GetSourceImage()->GetHeight(), 8u);
  EXPECT_EQ(Doc().m_nOutWidth, 12);
  EXPECT_EQ(Doc().m_nOutHeight, 8);
  EXPECT_EQ(Doc().GetUndoPos(), 2);
}

TEST_F(ProcessingCommands, ColourReductionStartsFromTheKeptValues) {
  ImportPhoto();
  Doc().m_nDecBpp = 8;
  Doc().m_bDecLimitColours = 1;
  Doc().m_nDecMaxColours = 77;
  QString shown;
  bool eightBits = false;
  AcceptNextDialog([&](QDialog& d) {
    shown = d.findChild<QLineEdit*>(QStringLiteral("edit1000"))->text();
    eightBits = d.findChild<QRadioButton*>(QStringLiteral("radio1005"))->isChecked();
  });
  ASSERT_TRUE(Frame().OnCommand(ID_DECREASE_BPP));
  EXPECT_EQ(ui.dialogTitles, std::vector<QString>{"Decrease Bpp"});
  EXPECT_EQ(shown, "77");
  EXPECT_TRUE(eightBits);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Doc().m_nDecMaxColours, 77);
  EXPECT_EQ(Doc().GetSourceImage()->GetBpp(), 8u);
}

TEST_F(ProcessingCommands, RefusedWhileAnOperationRuns) {
  ImportPhoto();
  // The operation stays busy at least through the pause before its finished notice.
  ASSERT_TRUE(Doc().StartOperation(ID_BRIGHTNESS_UP));
  const int undo = Doc().GetUndoPos();
  for (int id : std::initializer_list<int>{ID_SMOOTH, ID_BRIGHTNESS_UP, ID_COLOUR_SEPARATE, ID_GENERATE_DRAWING, ID_OPTIONS})
    ASSERT_TRUE(Frame().OnCommand(id));
  const bool stillBusy = Doc().IsBusy();
  const int undoAfter = Doc().GetUndoPos();
  Doc().ResetDocument();
  if (ui.beeps < 5 && !stillBusy) GTEST_SKIP() << "the machine is too busy: the operation ended first";
  EXPECT_EQ(ui.beeps, 5);
  EXPECT_TRUE(ui.dialogTitles.empty());
  EXPECT_LE(undoAfter, undo + 1) << "only the worker's own snapshot";
  EXPECT_EQ(Frame().GetStatusBar()->GetPaneText(0), "正在处理图像，请稍候...");
}

TEST_F(ProcessingCommands, ARefusalSaysBusyOnlyUntilTheOperationEnds) {
  ImportPhoto();
  ASSERT_TRUE(Frame().OnCommand(ID_BRIGHTNESS_UP));
  ASSERT_TRUE(Frame().OnCommand(ID_SMOOTH));
  if (ui.beeps == 0) GTEST_SKIP() << "the machine is too busy: the operation ended first";
  EXPECT_EQ(Frame().GetStatusBar()->GetPaneText(0), "正在处理图像，请稍候...");
  // The finished notice follows the idle document round the queue.
  EXPECT_TRUE(SpinUntil([&] { return Frame().GetStatusBar()->GetPaneText(0) == "就绪"; }))
      << Frame().GetStatusBar()->GetPaneText(0);
  EXPECT_FALSE(Doc().IsBusy());
}

TEST_F(ProcessingCommands, OptionsAreKeptOnOk) {
  AcceptNextDialog();
  ASSERT_TRUE(Frame().OnCommand(ID_OPTIONS));
  EXPECT_EQ(ui.dialogTitles, std::vector<QString>{"选项"});
  EXPECT_TRUE(ui.messages.empty());
}
