// The sheet and colour-report exports as the menu runs them.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/kitfixture.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/doccommands.h"
#include "chromela/ui/mainframe.h"
#include "chromela/ui/statusbar.h"
#include "platform/pxtrace.h"
#include "uitest.h"

using kittest::Colour;
using kittest::MakeKit;

namespace {

class ExportCommands : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Start();
    ASSERT_TRUE(dir.isValid());
  }

  CChromelaDoc& Doc() { return *app->GetDocument(); }
  QString File(const QString& name) const { return dir.filePath(name); }
  void Answer(const QString& path, int filterIndex = 0) { ui.fileAnswers.push_back(FileDialogResult{path, filterIndex}); }
  // A kit of two regions, red and green.
  void MakeTwoColourKit() {
    MakeKit(Doc(), 40, 30, {Colour(200, 10, 10), Colour(10, 200, 10)}, 2,
            {{Colour(200, 10, 10), 30, {10, 10}, 8, {{{1, 1}, {5, 1}, {5, 5}}}},
             {Colour(10, 200, 10), 10, {30, 20}, 8, {}}});
  }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
};

}  // namespace

TEST_F(ExportCommands, ColourReportFromTheTemplateBesideTheProgram) {
  MakeTwoColourKit();
  Answer(File("颜色 #1.doc"));
  ASSERT_TRUE(Frame().OnCommand(ID_EXPORT_COLOUR_REPORT));
  ASSERT_EQ(ui.fileRequests.size(), 1u);
  const FileDialogRequest& request = ui.fileRequests[0];
  EXPECT_FALSE(request.open);
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].first, "调色板输出文件(*.doc)");
  EXPECT_EQ(request.filters[0].second, "*.doc");
  EXPECT_EQ(request.defaultSuffix, "doc");
  EXPECT_TRUE(request.overwritePrompt);
  EXPECT_TRUE(ui.messages.empty());

  const QByteArray report = Read(File("颜色 #1.doc"));
  EXPECT_TRUE(report.contains("tname=\"版权设置\"")) << "the shipped template";
  EXPECT_TRUE(report.contains("<td><div align=\"center\">#c80a0a</div></td><td><div align=\"center\">75.00%</div></td>"));
  EXPECT_TRUE(report.contains("<td><div align=\"center\">#0ac80a</div></td><td><div align=\"center\">25.00%</div></td>"));
}

TEST_F(ExportCommands, ColourReportFailuresAndCancel) {
  // Cancel, and no picture: nothing happens.
  ASSERT_TRUE(Frame().OnCommand(ID_EXPORT_COLOUR_REPORT));
  Answer(File("report.doc"));
  ASSERT_TRUE(Frame().OnCommand(ID_EXPORT_COLOUR_REPORT));
  EXPECT_EQ(ui.fileRequests.size(), 2u);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(QFile::exists(File("report.doc")));

  // A file that cannot be written, and a picture without used colours.
  MakeTwoColourKit();
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken.doc"));
  Answer(File("taken.doc"));
  ASSERT_TRUE(Frame().OnCommand(ID_EXPORT_COLOUR_REPORT));
  Doc().GetEffectImage().SetPaletteUsedClrCount(0);
  Answer(File("report.doc"));
  ASSERT_TRUE(Frame().OnCommand(ID_EXPORT_COLOUR_REPORT));
  EXPECT_EQ(ui.MessageTexts(),
            (std::vector<QString>{"输出错误!\n" + File("taken.doc") + "\ncannot replace: Is a directory",
                                  "输出错误!\n" + File("report.doc") +
                                      "\nthe effect picture has no palette colours in use"}));
  EXPECT_FALSE(QFile::exists(File("report.doc")));
}

TEST_F(ExportCommands, TemplateBesideTheProgramComesFirstThenTheDataFolderBesideItsFolder) {
  // A program in <prefix>/bin takes <prefix>/share/chromela, wherever the
  // prefix is, and names it even when it is missing.
  const QString bin = File("bin");
  EXPECT_EQ(CDocCommands::ColourReportTemplate(bin), File("share/chromela/report/01.xml"));
  ASSERT_TRUE(QDir(bin).mkpath("report"));
  QFile beside(bin + "/report/01.xml");
  ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
  beside.close();
  EXPECT_EQ(CDocCommands::ColourReportTemplate(bin), bin + "/report/01.xml");
}

TEST_F(ExportCommands, SheetAsSvgFromTheImageFileDialog) {
  MakeTwoColourKit();
  // The save dialog lists the 18 savable formats, SVG last; the row of all
  // types is no type to save in, so it asks again.
  Answer(File("sheet"), 0);
  Answer(File("my sheet #2.svg"), 17);
  ASSERT_TRUE(Frame().OnCommand(ID_EXPORT_DRAWING));
  ASSERT_EQ(ui.fileRequests.size(), 2u);
  const FileDialogRequest& request = ui.fileRequests[0];
  EXPECT_FALSE(request.open);
  EXPECT_EQ(request.title, "保存图像文件...");
  ASSERT_EQ(request.filters.size(), 18u);
  EXPECT_EQ(request.filters[0].first, "所有支持的文件类型");
  EXPECT_EQ(request.filters[17].first, "SVG files");
  EXPECT_EQ(request.filterIndex, 0);
  EXPECT_EQ(request.defaultSuffix, "bmp");
  EXPECT_TRUE(request.overwritePrompt);
  EXPECT_EQ(ui.MessageTexts(), std::vector<QString>{"请选择要保存文件的类型!"});
  EXPECT_FALSE(QFile::exists(File("sheet")));

  const QByteArray svg = Read(File("my sheet #2.svg"));
  EXPECT_TRUE(svg.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                             "width=\"40\" height=\"30\">"));
  EXPECT_TRUE(svg.contains("<path d=\"M 1 29 L 5 25 \""));
  EXPECT_TRUE(svg.contains(">1</text>"));
  EXPECT_TRUE(svg.contains(">2</text>"));
}

TEST_F(ExportCommands, SheetSvgThatCannotBeSavedSaysSo) {
  MakeTwoColourKit();
  Answer(File("no folder/sheet.svg"), 17);
  ASSERT_TRUE(Frame().OnCommand(ID_EXPORT_DRAWING));
  EXPECT_EQ(ui.MessageTexts(), std::vector<QString>{"输出错误!\n" + File("no folder/sheet.svg") +
                                                    "\ncannot create a temporary file: No such file or directory"});
  // Without a picture nothing is written and nothing said.
  Doc().ResetDocument();
  Answer(File("sheet.svg"), 17);
  ASSERT_TRUE(Frame().OnCommand(ID_EXPORT_DRAWING));
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_FALSE(QFile::exists(File("sheet.svg")));
}

// Every export that cannot write its file says which file and the system's
// reason after the fixed text, and asserts nothing: a path under a regular
// file (root may write into any folder), and a full device.
TEST_F(ExportCommands, FailedWritesNameTheFileAndTheReason) {
  MakeTwoColourKit();
  Doc().m_nOutWidth = 40;
  Doc().m_nOutHeight = 30;
  const QString plain = File("plain.txt");
  {
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  struct Target {
    QString path;
    QString reason;
  };
  std::vector<Target> targets = {{plain + "/out", QStringLiteral("Not a directory")}};
  if (::access("/dev/full", W_OK) == 0) targets.push_back({"/dev/full", QStringLiteral("No space left on device")});
  struct Export {
    const char* name;
    int command;
    int filter;  // of the image file dialog; -1 for the report's own dialog
  };
  const Export exports[] = {{"SVG sheet", ID_EXPORT_DRAWING, 17},
                            {"PNG sheet", ID_EXPORT_DRAWING, 4},
                            {"BMP effect", ID_EXPORT_EFFECT, 1},
                            {"colour report", ID_EXPORT_COLOUR_REPORT, -1}};
  std::vector<std::string> assertions;
  const PxTraceSink old = PxSetTraceSink([&](const std::string& line) {
    if (line.rfind("assertion failed", 0) == 0) assertions.push_back(line);
  });
  for (const Target& t : targets) {
    for (const Export& e : exports) {
      ui.messages.clear();
      Answer(t.path, e.filter < 0 ? 0 : e.filter);
      ASSERT_TRUE(Frame().OnCommand(e.command));
      const std::vector<QString> texts = ui.MessageTexts();
      ASSERT_EQ(texts.size(), 1u) << e.name << " " << t.path;
      const QStringList lines = texts[0].split(u'\n');
      ASSERT_GE(lines.size(), 3) << texts[0];
      EXPECT_EQ(lines[0], "输出错误!") << e.name;
      EXPECT_EQ(lines[1], t.path) << e.name;
      EXPECT_TRUE(lines[2].contains(t.reason)) << e.name << ": " << texts[0];
    }
  }
  PxSetTraceSink(old);
  EXPECT_TRUE(assertions.empty()) << assertions.front();
  struct stat st {};
  if (::stat("/dev/full", &st) == 0) {
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device stays a device";
  }
}

TEST_F(ExportCommands, RefusedWhileAnOperationRuns) {
  MakeTwoColourKit();
  CChromelaDoc& doc = Doc();
  // The operation stays busy at least through the pause before its finished notice.
  ASSERT_TRUE(doc.StartOperation(ID_BRIGHTNESS_UP));
  ASSERT_TRUE(Frame().OnCommand(ID_EXPORT_COLOUR_REPORT));
  ASSERT_TRUE(Frame().OnCommand(ID_EXPORT_DRAWING));
  const bool stillBusy = doc.IsBusy();
  doc.ResetDocument();
  if (ui.beeps < 2 && !stillBusy) GTEST_SKIP() << "the machine is too busy: the operation ended first";
  EXPECT_EQ(ui.beeps, 2);
  EXPECT_TRUE(ui.fileRequests.empty());
  EXPECT_EQ(Frame().GetStatusBar()->GetPaneText(0), "正在处理图像，请稍候...");
}
