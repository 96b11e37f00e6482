// The main frame: start-up, routing and the update pass, toggles, the status
// bar, shortcuts, files from the command line and by drop, and closing.

#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <functional>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/chromelaview.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/commandtable.h"
#include "chromela/ui/statusbar.h"
#include "controls/controlservices.h"
#include "support/photolike.h"
#include "uitest.h"

namespace {

class MainFrameTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Start();
  }

  // Records every run of the command in the view's target, the first on
  // the route, so that no handler of the program comes before it.
  void Record(int id) {
    Frame().GetActiveView()->Commands().OnCommand(id, [this, id] { ran.push_back(id); });
  }

  QToolButton* Button(QToolBar* bar, int id) {
    return qobject_cast<QToolButton*>(bar->widgetForAction(Action(id)));
  }

  std::vector<int> ran;
};

TEST_F(MainFrameTest, StartsMaximisedWithItsTitleAndProfile) {
  EXPECT_EQ(Frame().windowTitle(), "Tintara2.12");
  EXPECT_TRUE(Frame().isVisible());
  EXPECT_TRUE(Frame().windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(Frame().acceptDrops());
  EXPECT_EQ(QCoreApplication::organizationName(), "应用程序向导生成的本地应用程序");
  EXPECT_EQ(QCoreApplication::applicationName(), "Chromela");
  EXPECT_EQ(Frame().centralWidget(), Frame().GetActiveView());
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  // The controls' beep and colour dialog go through the same services.
  ControlBeep();
  EXPECT_EQ(ui.beeps, 1);
  ui.colourAnswers.push_back(RGB(1, 2, 3));
  EXPECT_EQ(ControlChooseColour(nullptr, RGB(9, 9, 9)), RGB(1, 2, 3));
  EXPECT_EQ(ui.colourStarts, std::vector<COLORREF>{RGB(9, 9, 9)});
}

TEST_F(MainFrameTest, StatusBarHasEightPanesSizedByTheirIndicators) {
  CStatusBar* bar = Frame().GetStatusBar();
  ASSERT_NE(bar, nullptr);
  const int ids[] = {0, 59394, 59395, 59396, 59397, 59137, 59138, 59139};
  for (int i = 0; i < CStatusBar::kPaneCount; ++i) {
    EXPECT_EQ(bar->GetPaneID(i), ids[i]);
    EXPECT_EQ(bar->CommandToIndex(ids[i]), i);
  }
  EXPECT_EQ(bar->GetPaneText(0), "就绪");
  // Panes of 5, 10, 7 and 14 ideographic spaces: width = n * space + the same margins.
  const int space = bar->Pane(1)->fontMetrics().horizontalAdvance(QChar(0x3000));
  const int w1 = bar->Pane(1)->width(), w2 = bar->Pane(2)->width();
  const int w3 = bar->Pane(3)->width(), w4 = bar->Pane(4)->width();
  EXPECT_GT(space, 0);
  EXPECT_EQ(w2 - w1, 5 * space);
  EXPECT_EQ(w3 - w1, 2 * space);
  EXPECT_EQ(w4 - w1, 9 * space);
  EXPECT_LT(bar->Pane(5)->width(), bar->Pane(7)->width());
  // Panes keep their order from left to right.
  for (int i = 1; i < CStatusBar::kPaneCount; ++i)
    EXPECT_LT(bar->Pane(i - 1)->geometry().left(), bar->Pane(i)->geometry().left()) << i;

  bar->SetPaneText(2, "Time (s): 0.125");
  EXPECT_EQ(bar->GetPaneText(2), "Time (s): 0.125");
  EXPECT_EQ(bar->Pane(2)->width(), w2);
}

TEST_F(MainFrameTest, LockPanesShowTheLocksThatAreOn) {
  CStatusBar* bar = Frame().GetStatusBar();
  bar->SetKeyLockSource([](KeyLock k) { return k != KeyLock::Num; });
  EXPECT_EQ(bar->GetPaneText(5), "CAP");
  EXPECT_EQ(bar->GetPaneText(6), "");
  EXPECT_EQ(bar->GetPaneText(7), "SCRL");
  bar->SetKeyLockSource([](KeyLock) { return false; });
  EXPECT_EQ(bar->GetPaneText(5), "");
}

TEST_F(MainFrameTest, PromptsShowInTheMessagePaneFromTheMainToolbarOnly) {
  CStatusBar* bar = Frame().GetStatusBar();
  QStatusTipEvent fromMain(Action(ID_ZOOM_IN)->statusTip());
  QApplication::sendEvent(Button(Frame().GetToolBar(), ID_ZOOM_IN), &fromMain);
  EXPECT_EQ(bar->currentMessage(), "放大图像");
  QStatusTipEvent leave{QString()};
  QApplication::sendEvent(Button(Frame().GetToolBar(), ID_ZOOM_IN), &leave);
  EXPECT_EQ(bar->currentMessage(), "");
  EXPECT_EQ(bar->GetPaneText(0), "就绪");

  QStatusTipEvent fromEdit(Action(ID_ROTATE_LEFT)->statusTip());
  QApplication::sendEvent(Button(Frame().GetImageEditBar(), ID_ROTATE_LEFT), &fromEdit);
  EXPECT_EQ(bar->currentMessage(), "");
}

TEST_F(MainFrameTest, ToggleCommandsHideAndShowTheirBarWithCheckMarks) {
  struct Case {
    int id;
    QWidget* bar;
  } cases[] = {
      {ID_VIEW_TOOLBAR, Frame().GetToolBar()},
      {ID_VIEW_IMAGE_EDIT_BAR, Frame().GetImageEditBar()},
      {ID_VIEW_STATUS_BAR, Frame().GetStatusBar()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    QAction* a = Action(c.id);
    EXPECT_TRUE(a->isCheckable());
    EXPECT_TRUE(a->isChecked());
    a->trigger();
    EXPECT_FALSE(c.bar->isVisible());
    EXPECT_FALSE(a->isChecked());
    // Only this bar went.
    for (const Case& other : cases) {
      if (other.bar != c.bar) {
        EXPECT_TRUE(other.bar->isVisible());
      }
    }
    a->trigger();
    EXPECT_TRUE(c.bar->isVisible());
    EXPECT_TRUE(a->isChecked());
  }
  // Hidden some other way, the check mark follows at the next update pass.
  Frame().GetImageEditBar()->hide();
  Frame().UpdateCommandUI();
  EXPECT_FALSE(Action(ID_VIEW_IMAGE_EDIT_BAR)->isChecked());
}

TEST_F(MainFrameTest, RoutingAsksViewDocumentFrameApplicationInTurn) {
  std::vector<std::string> order;
  Frame().GetActiveView()->Commands().OnCommand(ID_ZOOM_IN, [&] { order.push_back("view"); });
  app->DocCommands().Target().OnCommand(ID_ZOOM_IN, [&] { order.push_back("doc"); });
  app->DocCommands().Target().OnCommand(ID_APP_ABOUT, [&] { order.push_back("doc"); });
  EXPECT_TRUE(Frame().OnCommand(ID_ZOOM_IN));
  EXPECT_TRUE(Frame().OnCommand(ID_APP_ABOUT));
  EXPECT_EQ(order, (std::vector<std::string>{"view", "doc"}));
  EXPECT_TRUE(ui.dialogTitles.empty());  // the application's About was not asked
}

TEST_F(MainFrameTest, ACommandWithoutAHandlerIsDisabledAndDoesNothing) {
  // The colour report asks for a file name; it has no update handler, so
  // its handler alone decides whether it is enabled.
  const int id = ID_EXPORT_COLOUR_REPORT;
  Frame().UpdateCommandUI();
  EXPECT_TRUE(Action(id)->isEnabled());
  Action(id)->trigger();
  EXPECT_EQ(ui.fileRequests.size(), 1u);

  // Its handler taken away, nothing on the route handles it.
  app->DocCommands().Target().OnCommand(id, nullptr);
  EXPECT_FALSE(Frame().Router().HasHandler(id));
  Frame().UpdateCommandUI();
  EXPECT_FALSE(Action(id)->isEnabled());
  EXPECT_FALSE(Frame().OnCommand(id));
  Action(id)->trigger();
  EXPECT_EQ(ui.fileRequests.size(), 1u);

  // Handled again, it is enabled and runs.
  Record(id);
  Frame().UpdateCommandUI();
  EXPECT_TRUE(Action(id)->isEnabled());
  Action(id)->trigger();
  EXPECT_EQ(ran, std::vector<int>{id});
  EXPECT_EQ(ui.fileRequests.size(), 1u);
}

TEST_F(MainFrameTest, UpdateHandlersSetEnabledCheckAndText) {
  int position = 0;
  bool busy = false;
  Record(ID_EDIT_UNDO);
  app->DocCommands().Target().OnUpdate(ID_EDIT_UNDO, [&](CCmdUI& cmd) {
    cmd.Enable(!busy && position > 0);
    cmd.SetText("撤消(&U)(" + std::to_string(position) + ")\tCtrl+Z");
  });
  Record(ID_TOOL_BRUSH);
  int tool = 0;
  Frame().GetActiveView()->Commands().OnUpdate(ID_TOOL_BRUSH,
                                               [&](CCmdUI& cmd) { cmd.SetCheck(tool == ID_TOOL_BRUSH); });

  Frame().UpdateCommandUI();
  EXPECT_FALSE(Action(ID_EDIT_UNDO)->isEnabled());
  EXPECT_EQ(Action(ID_EDIT_UNDO)->text(), "撤消(&U)(0)\tCtrl+Z");
  position = 3;
  Frame().UpdateCommandUI();
  EXPECT_TRUE(Action(ID_EDIT_UNDO)->isEnabled());
  EXPECT_EQ(Action(ID_EDIT_UNDO)->text(), "撤消(&U)(3)\tCtrl+Z");

  // Qt ticks a checkable action on the click; the pass after the command
  // puts back what the update handler says.
  Frame().UpdateCommandUI();
  EXPECT_FALSE(Action(ID_TOOL_BRUSH)->isChecked());
  Action(ID_TOOL_BRUSH)->trigger();
  EXPECT_FALSE(Action(ID_TOOL_BRUSH)->isChecked());
  tool = ID_TOOL_BRUSH;
  Action(ID_TOOL_BRUSH)->trigger();
  EXPECT_TRUE(Action(ID_TOOL_BRUSH)->isChecked());
  EXPECT_EQ(ran, (std::vector<int>{ID_TOOL_BRUSH, ID_TOOL_BRUSH}));

  // The update pass runs before a menu shows.
  position = 5;
  for (QObject* o : Action(ID_EDIT_UNDO)->associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(o)) emit menu->aboutToShow();
  EXPECT_EQ(Action(ID_EDIT_UNDO)->text(), "撤消(&U)(5)\tCtrl+Z");
}

TEST_F(MainFrameTest, TheDocumentsNoticesReachTheFrame) {
  CChromelaDoc* doc = app->GetDocument();
  // Undo and redo answer from the document: nothing to undo yet.
  EXPECT_FALSE(Action(ID_EDIT_UNDO)->isEnabled());
  EXPECT_EQ(Action(ID_EDIT_UNDO)->text(), "撤消(&U)(0)\tCtrl+Z");
  EXPECT_FALSE(Action(ID_EDIT_REDO)->isEnabled());

  int updates = 0;
  app->DocCommands().Target().OnUpdate(ID_SMOOTH, [&](CCmdUI&) { ++updates; });
  doc->UpdateAllViews(HINT_IMAGE_CHANGED);
  EXPECT_EQ(updates, 0);  // queued onto the user-interface thread
  QApplication::processEvents();
  EXPECT_EQ(updates, 1);

  doc->m_pSourceImage = std::make_unique<PxImage>(10, 20, 24, 1);
  doc->m_fElapsed = 0.25f;
  doc->UpdateStatusBar();
  QApplication::processEvents();
  EXPECT_EQ(Frame().GetStatusBar()->GetPaneText(4), "(10x20x24)");
  EXPECT_EQ(Frame().GetStatusBar()->GetPaneText(3), "BMP");
  EXPECT_EQ(Frame().GetStatusBar()->GetPaneText(2), "Time (s): 0.250");
}

TEST_F(MainFrameTest, AnOperationReportsThroughTheViewUntilItEnds) {
  CChromelaDoc* doc = app->GetDocument();
  doc->m_pSourceImage = std::make_unique<PxImage>(testsupport::PhotoLike(32, 24, 3));
  doc->m_pSourceImage->SetType(PX_TYPE_JPG);
  doc->GetEffectImage().Copy(*doc->GetSourceImage());
  ASSERT_TRUE(doc->StartOperation(ID_BRIGHTNESS_UP));
  Frame().UpdateCommandUI();
  EXPECT_FALSE(Action(ID_EDIT_UNDO)->isEnabled());  // refused while the worker runs

  ASSERT_TRUE(SpinUntil([&] { return !doc->IsBusy(); }));
  // The finished notice still has to come round the queue.
  ASSERT_TRUE(SpinUntil([&] { return Frame().GetStatusBar()->GetPaneText(2).startsWith("Time (s): "); }));
  EXPECT_EQ(Frame().GetStatusBar()->GetPaneText(4), "(32x24x24)");
  EXPECT_EQ(Frame().GetStatusBar()->GetPaneText(3), "JPG");
  EXPECT_TRUE(Action(ID_EDIT_UNDO)->isEnabled());
  EXPECT_EQ(Action(ID_EDIT_UNDO)->text(), "撤消(&U)(1)\tCtrl+Z");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MainFrameTest, AFailedOperationShowsItsTextOnceAndEnds) {
  CChromelaDoc* doc = app->GetDocument();
  // A source that borrows another picture's pixels: the filter refuses it.
  const PxImage owner = testsupport::PhotoLike(16, 12, 5);
  doc->m_pSourceImage = std::make_unique<PxImage>();
  doc->m_pSourceImage->ShareBuffersOf(&owner);
  doc->GetEffectImage().Copy(owner);
  ASSERT_TRUE(doc->StartOperation(ID_SHARPEN));
  ASSERT_TRUE(SpinUntil([&] { return !doc->IsBusy(); }));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, QString::fromStdString(doc->GetSourceImage()->GetLastError()));
  EXPECT_EQ(ui.messages[0].buttons, MsgButtons::Ok);
  doc->ResetDocument();
}

TEST_F(MainFrameTest, ShortcutsRunTheirCommandsUnlessDisabled) {
  Activate();
  const int keyed[] = {ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_NEW, ID_FILE_PRINT, ID_EDIT_UNDO, ID_ZOOM_IN, ID_ZOOM_OUT};
  for (int id : keyed) Record(id);
  bool undoEnabled = false;
  app->DocCommands().Target().OnUpdate(ID_EDIT_UNDO, [&](CCmdUI& cmd) { cmd.Enable(undoEnabled); });

  QWidget* view = Frame().GetActiveView();
  QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_Equal, Qt::ShiftModifier);
  QTest::keyClick(view, Qt::Key_Plus, Qt::ShiftModifier);
  QTest::keyClick(view, Qt::Key_Minus);
  // A disabled command is not run from its keys either.
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_Backspace, Qt::AltModifier);
  EXPECT_EQ(ran, (std::vector<int>{ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_NEW, ID_FILE_PRINT, ID_ZOOM_IN, ID_ZOOM_IN,
                                   ID_ZOOM_OUT}));
  undoEnabled = true;
  ran.clear();
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_Backspace, Qt::AltModifier);
  EXPECT_EQ(ran, (std::vector<int>{ID_EDIT_UNDO, ID_EDIT_UNDO}));
}

TEST_F(MainFrameTest, KeysWithoutAHandlerDoNothing) {
  Activate();
  // Even with handlers for the commands the original keys named, no key reaches them.
  const int unhandled[] = {57634, 57635, 57637, 57680, 57681, ID_EDIT_REDO};
  for (int id : unhandled) Record(id);
  QWidget* view = Frame().GetActiveView();
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_Insert, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_Delete, Qt::ShiftModifier);
  QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_Insert, Qt::ShiftModifier);
  QTest::keyClick(view, Qt::Key_F6);
  QTest::keyClick(view, Qt::Key_F6, Qt::ShiftModifier);
  QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);  // the redo item names it, no key carries it
  EXPECT_TRUE(ran.empty());
  for (QAction* a : Frame().AcceleratorActions()) EXPECT_NE(a->data().toInt(), ID_EDIT_REDO);
}

TEST_F(MainFrameTest, AboutAndForumGoThroughTheServices) {
  ui.dialogScripts.push_back([](QDialog& dlg) {
    EXPECT_NE(dlg.findChild<QLabel*>("static_name"), nullptr);
    EXPECT_EQ(dlg.findChild<QLabel*>("static_name")->text(), "Tintara2.12");
    return int(QDialog::Accepted);
  });
  Action(ID_APP_ABOUT)->trigger();
  EXPECT_EQ(ui.dialogTitles, std::vector<QString>{"关于 Tintara2.12"});
  Action(ID_VISIT_FORUM)->trigger();
  ASSERT_EQ(ui.urls.size(), 1u);
  EXPECT_TRUE(ui.urls[0].startsWith("https://"));
  EXPECT_TRUE(Frame().OnCommand(ID_FILE_PRINT_SETUP));
  EXPECT_EQ(ui.printSetupDialogs, 1);
}

TEST_F(MainFrameTest, DroppedFilesGoToImportOrOpenProject) {
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile("/tmp/photo.jpg"), QUrl::fromLocalFile("/tmp/work.Cro")});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&Frame(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&Frame(), &drop);
  // The picture cannot be read: the import's reason names it.
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_TRUE(ui.messages[0].text.contains("/tmp/photo.jpg")) << ui.messages[0].text;
  EXPECT_TRUE(ui.messages[1].text.contains("打开工程")) << ui.messages[1].text;

  QMimeData text;
  text.setText("no files");
  QDragEnterEvent refuse(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  refuse.setAccepted(false);
  QApplication::sendEvent(&Frame(), &refuse);
  EXPECT_FALSE(refuse.isAccepted());
}

class CloseTest : public MainFrameTest {
 protected:
  void Imported(bool on) {
    CChromelaDoc* doc = app->GetDocument();
    if (on)
      doc->m_pSourceImage = std::make_unique<PxImage>();
    else
      doc->m_pSourceImage.reset();
  }
};

TEST_F(CloseTest, ClosingWithoutAPictureAsksNothing) {
  Imported(false);
  EXPECT_TRUE(Frame().close());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(CloseTest, ClosingWithAPictureAsksWhetherToSave) {
  Imported(true);
  Record(ID_FILE_SAVE);
  struct Case {
    int answer;
    bool closes;
    bool saves;
  } cases[] = {{IDCANCEL, false, false}, {IDNO, true, false}, {IDYES, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Frame().show();
    ui.messages.clear();
    ran.clear();
    ui.messageAnswers.push_back(c.answer);
    EXPECT_EQ(Frame().close(), c.closes);
    EXPECT_EQ(Frame().isVisible(), !c.closes);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "当前已包含处理图像，是否保存?");
    EXPECT_EQ(ui.messages[0].caption, "提示");
    EXPECT_EQ(ui.messages[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(ui.messages[0].icon, MsgIcon::None);
    EXPECT_FALSE(ui.messages[0].owned);
    EXPECT_EQ(ran, c.saves ? std::vector<int>{ID_FILE_SAVE} : std::vector<int>{});
  }
}

TEST_F(CloseTest, ExitCommandClosesThroughTheSameQuestion) {
  Imported(true);
  ui.messageAnswers.push_back(IDCANCEL);
  Action(ID_APP_EXIT)->trigger();
  EXPECT_TRUE(Frame().isVisible());
  ui.messageAnswers.push_back(IDNO);
  Action(ID_APP_EXIT)->trigger();
  EXPECT_FALSE(Frame().isVisible());
}

class CommandLineTest : public AppTest {};

TEST_F(CommandLineTest, APictureNamedOnTheCommandLineGoesToTheImport) {
  Start({"-style=fusion", "/data/astronaut.png", "/data/second.png"});
  // The first file only; it cannot be read, and the reason names it.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(ui.messages[0].text.contains("/data/astronaut.png"));
  EXPECT_TRUE(Frame().isVisible());
}

TEST_F(CommandLineTest, AProjectNamedOnTheCommandLineGoesToOpenProject) {
  Start({"/data/kit.CRO"});
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(ui.messages[0].text.contains("打开工程"));
}

TEST_F(CommandLineTest, NoArgumentsOpenNothing) {
  Start();
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(CommandLineTest, RecentFilesLiveInTheProfile) {
  QTemporaryDir dir;
  QStringList files;
  for (int i = 0; i < 6; ++i) {
    files << dir.filePath(QStringLiteral("p%1.png").arg(i));
    QFile f(files.back());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  Start({files[0]});
  for (int i = 1; i < 6; ++i) app->OpenDocumentFile(files[i]);
  EXPECT_EQ(app->RecentFiles().Files(), QStringList({files[5], files[4], files[3], files[2]}));
  app->ExitInstance(0);
  QSettings profile;
  EXPECT_EQ(profile.value("Recent File List/File1").toString(), files[5]);
  EXPECT_EQ(profile.value("Recent File List/File4").toString(), files[2]);
  EXPECT_FALSE(profile.contains("Recent File List/File5"));

  CRecentFileList again(4);
  again.ReadList(profile);
  EXPECT_EQ(again.Files(), app->RecentFiles().Files());
  profile.remove("Recent File List");
}

}  // namespace
