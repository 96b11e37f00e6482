// The project commands: open (57601), save (57603) and save as (57604) with
// their dialogs and questions, answered by the scripted services.

#include <QFile>
#include <functional>
#include <string>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/workrecorder.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/doccommands.h"
#include "chromela/ui/statusbar.h"
#include "support/scratchdir.h"
#include "uitest.h"

namespace {

constexpr const char* kSaveQuestion = "当前有已打开的工程，是否保存?";

class ProjectCommands : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Start();
    doc = app->GetDocument();
  }

  // A document holding a picture of that grey level.
  void Kit(BYTE level) { doctest::Import(*doc, doctest::GreyPicture(4, 3, level)); }

  // A project file holding a picture of that grey level.
  std::string ProjectOf(BYTE level, const std::string& name) {
    CChromelaDoc other;
    doctest::Import(other, doctest::GreyPicture(6, 2, level));
    std::string error;
    const std::string path = dir.File(name);
    EXPECT_TRUE(other.SaveProject(path, error)) << error;
    return path;
  }

  BYTE Grey() const { return doc->GetSourceImage()->GetPixelColor(0, 0).rgbRed; }

  void AnswerFile(const std::string& path) { ui.fileAnswers.push_back(FileDialogResult{QString::fromStdString(path), 0}); }

  CChromelaDoc* doc = nullptr;
  testsupport::ScratchDir dir;
};

TEST_F(ProjectCommands, SaveWithoutAPathAsksForOneThenSavesToItQuietly) {
  Kit(40);
  const std::string path = dir.File("kit.Cro");
  AnswerFile(path);
  EXPECT_TRUE(Frame().OnCommand(ID_FILE_SAVE));
  ASSERT_EQ(ui.fileRequests.size(), 1u);
  const FileDialogRequest& request = ui.fileRequests[0];
  EXPECT_FALSE(request.open);
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].first, "数字油画工程文件(*.Cro)");
  EXPECT_EQ(request.filters[0].second, "*.Cro");
  EXPECT_EQ(request.defaultSuffix, "Cro");
  EXPECT_EQ(request.fileName, "");
  EXPECT_TRUE(request.overwritePrompt);
  EXPECT_EQ(doc->m_strProjectPath, path);
  ASSERT_TRUE(QFile::exists(QString::fromStdString(path)));

  // The kept path: no dialog, the file follows the document.
  doc->GetSourceImage()->Clear(90);
  EXPECT_TRUE(Frame().OnCommand(ID_FILE_SAVE));
  EXPECT_EQ(ui.fileRequests.size(), 1u);
  EXPECT_TRUE(ui.messages.empty());
  CChromelaDoc reopened;
  std::string error;
  ASSERT_TRUE(reopened.LoadProject(path, error)) << error;
  EXPECT_EQ(reopened.GetSourceImage()->GetPixelColor(0, 0).rgbRed, 90);
}

TEST_F(ProjectCommands, SaveAsTakesANewPathAndCancelWritesNothing) {
  Kit(40);
  EXPECT_FALSE(app->DocCommands().OnSaveProjectAs()) << "cancelled";
  EXPECT_TRUE(dir.Entries().empty());
  EXPECT_EQ(doc->m_strProjectPath, "");

  doc->m_strProjectPath = dir.File("old.Cro");
  const std::string path = dir.File("new.Cro");
  AnswerFile(path);
  EXPECT_TRUE(Frame().OnCommand(ID_FILE_SAVE_AS));
  EXPECT_EQ(doc->m_strProjectPath, path);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"new.Cro"});
}

TEST_F(ProjectCommands, SavingWithoutAPictureDoesNothing) {
  for (int id : {ID_FILE_SAVE, ID_FILE_SAVE_AS}) {
    Frame().OnCommand(id);
    EXPECT_TRUE(ui.fileRequests.empty()) << id;
    EXPECT_TRUE(ui.messages.empty()) << id;
  }
}

TEST_F(ProjectCommands, AFailedSaveSaysSoAndKeepsTheOldFileAndPath) {
  Kit(40);
  const std::string old = ProjectOf(10, "old.Cro");
  const std::vector<uint8_t> before = testsupport::ReadFileBytes(old);
  doc->m_strProjectPath = old;
  const std::string bad = dir.File("missing/kit.Cro");
  AnswerFile(bad);
  EXPECT_FALSE(app->DocCommands().OnSaveProjectAs());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(ui.messages[0].text.contains(QString::fromStdString(bad))) << ui.messages[0].text;
  EXPECT_EQ(doc->m_strProjectPath, old);
  EXPECT_EQ(testsupport::ReadFileBytes(old), before);
}

TEST_F(ProjectCommands, OpenAsksToSaveAndEndsWhenTheSaveDoesNot) {
  const std::string project = ProjectOf(200, "other.Cro");
  struct Case {
    const char* name;
    int answer;
    bool hasPath;   // the open kit has a project path of its own
    bool saveAs;    // the save-as dialog comes and is answered
    bool opens;
  } cases[] = {
      {"no: open without saving", IDNO, false, false, true},
      {"yes, save-as cancelled: nothing opens", IDYES, false, false, false},
      {"yes, save-as answered", IDYES, false, true, true},
      {"yes, kept path", IDYES, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Kit(40);
    const std::string mine = dir.File(std::string("mine-") + std::to_string(&c - cases) + ".Cro");
    doc->m_strProjectPath = c.hasPath ? mine : "";
    ui.messages.clear();
    ui.fileRequests.clear();
    ui.messageAnswers.push_back(c.answer);
    if (c.saveAs) AnswerFile(mine);
    if (c.opens) AnswerFile(project);
    if (!c.saveAs && !c.opens) ui.fileAnswers.push_back(std::nullopt);  // save as: cancel

    EXPECT_TRUE(Frame().OnCommand(ID_FILE_OPEN));
    ASSERT_GE(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kSaveQuestion);
    EXPECT_EQ(ui.messages[0].caption, "提示");
    EXPECT_EQ(ui.messages[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(ui.messages[0].icon, MsgIcon::None);
    EXPECT_FALSE(ui.messages[0].owned);
    EXPECT_EQ(ui.messages.size(), 1u) << ui.messages.back().text;
    const bool saved = c.answer == IDYES && (c.hasPath || c.saveAs);
    EXPECT_EQ(QFile::exists(QString::fromStdString(mine)), saved);
    EXPECT_EQ(Grey(), c.opens ? 200 : 40);
    EXPECT_EQ(doc->m_strProjectPath, c.opens ? project : c.hasPath ? mine : "");
    if (c.opens) {
      ASSERT_FALSE(ui.fileRequests.empty());
      const FileDialogRequest& request = ui.fileRequests.back();
      EXPECT_TRUE(request.open);
      EXPECT_EQ(request.filters[0].second, "*.Cro");
      EXPECT_EQ(request.defaultSuffix, "Cro");
    }
    EXPECT_TRUE(ui.fileAnswers.empty());
    QFile::remove(QString::fromStdString(mine));
  }
}

TEST_F(ProjectCommands, OpenWithoutAPictureAsksNothingAndCancelChangesNothing) {
  EXPECT_TRUE(Frame().OnCommand(ID_FILE_OPEN));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ui.fileRequests.size(), 1u);
  EXPECT_EQ(doc->GetSourceImage(), nullptr);
}

TEST_F(ProjectCommands, ARefusedFileIsNamedAndTheOpenKitStays) {
  Kit(40);
  doc->m_strProjectPath = dir.File("mine.Cro");
  const PxImage* source = doc->GetSourceImage();
  const std::string broken = dir.File("broken.Cro");
  testsupport::WriteFileBytes(broken, {0x08, 'n', 'o', 't', ' ', 'a', ' ', 'k', 'i'});
  ui.messageAnswers.push_back(IDNO);
  AnswerFile(broken);
  Frame().OnCommand(ID_FILE_OPEN);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_TRUE(ui.messages[1].text.contains(QString::fromStdString(broken))) << ui.messages[1].text;
  EXPECT_EQ(doc->GetSourceImage(), source);
  EXPECT_EQ(Grey(), 40);
  EXPECT_EQ(doc->m_strProjectPath, dir.File("mine.Cro"));
}

TEST_F(ProjectCommands, ClosingAndNewGiveUpWhenTheSaveDoesNot) {
  Kit(40);
  // Yes, then the save-as dialog is cancelled.
  ui.messageAnswers.push_back(IDYES);
  EXPECT_FALSE(app->DocCommands().SaveModified());
  EXPECT_EQ(ui.fileRequests.size(), 1u);

  Frame().show();
  ui.messageAnswers.push_back(IDYES);
  EXPECT_FALSE(Frame().close());
  EXPECT_TRUE(Frame().isVisible());

  ui.messageAnswers.push_back(IDYES);
  AnswerFile(dir.File("kit.Cro"));
  EXPECT_TRUE(app->DocCommands().SaveModified());
  EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.File("kit.Cro"))));
}

TEST_F(ProjectCommands, SavingIsRefusedWhileAnOperationRunsButOpeningEndsIt) {
  // A source that only borrows its pixels makes the step fail, and the
  // document stays busy until the view has shown the failure.
  const PxImage owner(4, 4, 24, 0);
  doc->m_pSourceImage = std::make_unique<PxImage>();
  doc->m_pSourceImage->ShareBuffersOf(&owner);
  doc->GetEffectImage().Copy(owner);
  ASSERT_TRUE(doc->StartOperation(ID_SMOOTH));
  ASSERT_TRUE(doc->IsBusy());

  for (int id : {ID_FILE_SAVE, ID_FILE_SAVE_AS}) {
    Frame().OnCommand(id);
    EXPECT_TRUE(ui.fileRequests.empty()) << id;
  }
  EXPECT_EQ(ui.beeps, 2);
  EXPECT_EQ(Frame().GetStatusBar()->GetPaneText(0), "正在处理图像，请稍候...");
  // Before opening, a refused save keeps the open kit.
  ui.messageAnswers.push_back(IDYES);
  Frame().OnCommand(ID_FILE_OPEN);
  EXPECT_TRUE(ui.fileRequests.empty());
  EXPECT_TRUE(doc->IsBusy());

  ui.messageAnswers.push_back(IDNO);
  AnswerFile(ProjectOf(200, "other.Cro"));
  Frame().OnCommand(ID_FILE_OPEN);
  EXPECT_FALSE(doc->IsBusy());
  EXPECT_EQ(Grey(), 200);
  EXPECT_EQ(Frame().GetStatusBar()->GetPaneText(0), "就绪") << "the operation has ended";
}

// An import starts a new kit: the save that follows asks for a name, by
// every way of importing and of saving, and the project that was open
// keeps its bytes.
TEST_F(ProjectCommands, AfterAnImportTheSaveAsksForANameAndKeepsTheOpenedProject) {
  const std::string project = ProjectOf(200, "opened.Cro");
  const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(project);
  const std::string photo = dir.File("photo.png");
  ASSERT_TRUE(doctest::GreyPicture(5, 4, 90)->Save(photo.c_str(), PX_TYPE_PNG));
  const QString photoPath = QString::fromStdString(photo);

  struct Case {
    const char* name;
    std::function<void()> import;
  } cases[] = {
      {"import command", [&] {
         AnswerFile(photo);
         Frame().OnCommand(ID_IMPORT_IMAGE);
       }},
      {"new command", [&] {
         ui.messageAnswers.push_back(IDNO);  // not saved first
         AnswerFile(photo);
         Frame().OnCommand(ID_FILE_NEW);
       }},
      {"named or dropped", [&] { app->OpenDocumentFile(photoPath); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (doc->GetSourceImage()) ui.messageAnswers.push_back(IDNO);
    AnswerFile(project);
    Frame().OnCommand(ID_FILE_OPEN);
    ASSERT_EQ(Grey(), 200);
    ASSERT_EQ(doc->m_strProjectPath, project);

    c.import();
    ASSERT_EQ(Grey(), 90);
    EXPECT_EQ(doc->m_strProjectPath, "");
    ui.fileRequests.clear();
    Frame().OnCommand(ID_FILE_SAVE);  // the name is not given
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_FALSE(ui.fileRequests[0].open);
    EXPECT_EQ(testsupport::ReadFileBytes(project), bytes);
    EXPECT_TRUE(ui.messageAnswers.empty());
    EXPECT_TRUE(ui.fileAnswers.empty());
  }

  // Yes to the question on closing: the kit goes where the user says.
  ui.fileRequests.clear();
  ui.messageAnswers.push_back(IDYES);
  const std::string saved = dir.File("photo.Cro");
  AnswerFile(saved);
  Frame().show();
  EXPECT_TRUE(Frame().close());
  EXPECT_EQ(ui.fileRequests.size(), 1u);
  EXPECT_EQ(testsupport::ReadFileBytes(project), bytes);
  CChromelaDoc reopened;
  std::string error;
  ASSERT_TRUE(reopened.LoadProject(saved, error)) << error;
  EXPECT_EQ(reopened.GetSourceImage()->GetPixelColor(0, 0).rgbRed, 90);
}

TEST_F(ProjectCommands, AProjectDroppedOnTheWindowOpens) {
  const std::string project = ProjectOf(150, "dropped.Cro");
  app->OpenDocumentFile(QString::fromStdString(project));
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_NE(doc->GetSourceImage(), nullptr);
  EXPECT_EQ(Grey(), 150);
  EXPECT_EQ(doc->m_strProjectPath, project);
}

}  // namespace
