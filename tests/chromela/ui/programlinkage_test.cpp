// The program binds Pigmenta when it is loaded: the library is needed by
// name, found through a RUNPATH relative to the program, bound at once, and
// the program takes from it the grid's seven members (and the signal
// mechanics of the grid widget and the colour-dialog hook) and nothing else.
// An installed copy works under any prefix, also after it is moved.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "chromela/ui/doccommands.h"
#include "support/runcommand.h"
#include "support/testdata.h"

namespace {

#if !defined(CHROMELA_PROGRAM) || !defined(CHROMELA_BUILD_DIR) || !defined(CHROMELA_CMAKE)
#error "CHROMELA_PROGRAM names the built program, CHROMELA_BUILD_DIR its build and CHROMELA_CMAKE the cmake that installs it"
#endif

using testsupport::RunCommand;

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The text between `open` and the next `close` after `key`, "" when absent.
std::string Field(const std::string& text, const std::string& key, const std::string& open,
                  const std::string& close) {
  const size_t k = text.find(key);
  if (k == std::string::npos) return {};
  const size_t o = text.find(open, k);
  if (o == std::string::npos) return {};
  const size_t c = text.find(close, o + open.size());
  if (c == std::string::npos) return {};
  return text.substr(o + open.size(), c - o - open.size());
}

TEST(ProgramLinkage, NeedsPigmentaByItsSonameWithAnOriginRunpathAndBindsAtOnce) {
  const std::string program = CHROMELA_PROGRAM;
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  const std::string dynamic = RunCommand("readelf -d " + Quoted(program) + " 2>&1");
  EXPECT_NE(dynamic.find("(NEEDED)             Shared library: [libpigmenta.so.1]"), std::string::npos)
      << dynamic;

  const std::string runpath = Field(dynamic, "(RUNPATH)", "Library runpath: [", "]");
  ASSERT_FALSE(runpath.empty()) << dynamic;
  // Every entry relative to the program's folder; none empty (that would be
  // the current directory).
  std::stringstream entries(runpath);
  std::string entry;
  int count = 0;
  while (std::getline(entries, entry, ':')) {
    ++count;
    EXPECT_EQ(entry.rfind("$ORIGIN", 0), 0u) << runpath;
  }
  EXPECT_GT(count, 0);
  EXPECT_NE(runpath.back(), ':') << runpath;
  EXPECT_EQ(dynamic.find("(RPATH)"), std::string::npos) << dynamic;

  const std::string flags = Field(dynamic, "(FLAGS)", " ", "\n");
  const std::string flags1 = Field(dynamic, "(FLAGS_1)", "Flags:", "\n");
  EXPECT_TRUE(flags.find("BIND_NOW") != std::string::npos || (" " + flags1 + " ").find(" NOW ") != std::string::npos)
      << dynamic;
}

TEST(ProgramLinkage, TheLoaderFindsPigmentaBesideTheProgramFromAnyFolder) {
  const std::filesystem::path program = std::filesystem::canonical(CHROMELA_PROGRAM);
  // From the root folder and without a library path of the caller.
  const std::string trace = RunCommand("cd / && env -u LD_LIBRARY_PATH ldd " + Quoted(program.string()) + " 2>&1");
  const std::string path = Field(trace, "libpigmenta.so.1", "=> ", " ");
  ASSERT_FALSE(path.empty()) << trace;
  ASSERT_TRUE(std::filesystem::exists(path)) << trace;
  const std::filesystem::path found = std::filesystem::canonical(path);
  EXPECT_EQ(found.parent_path().parent_path(), program.parent_path().parent_path()) << found;
}

TEST(ProgramLinkage, TakesTheGridsMembersFromPigmentaAndNothingElse) {
  const std::string undefined = RunCommand("nm -D -C --undefined-only " + Quoted(CHROMELA_PROGRAM) + " 2>&1");
  std::set<std::string> taken;
  std::stringstream lines(undefined);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("Palette") == std::string::npos || line.find("QPalette") != std::string::npos) continue;
    // Qt's own members (a style's standardPalette) come from Qt.
    if (line.find("@Qt_6") != std::string::npos) continue;
    const size_t at = line.find(" U ");
    ASSERT_NE(at, std::string::npos) << line;
    taken.insert(line.substr(at + 3));
  }
  const std::set<std::string> expected = {
      // The seven members the program binds.
      "CPanelColorPalette::CPanelColorPalette(QWidget*)",
      "CPanelColorPalette::~CPanelColorPalette()",
      "CPanelColorPalette::GetShowPalette(int&)",
      "CPanelColorPalette::SetShowPalette(RGBQUAD const*, int)",
      "CPanelColorPalette::AddNewColor(unsigned int)",
      "CPanelColorPalette::DeleteColor(unsigned int)",
      "CPanelColorPalette::GetNameByValue[abi:cxx11](unsigned int) const",
      // The picked-colour notice and the widget's class information.
      "CPanelColorPalette::PaletteColor(unsigned int, int)",
      "CPanelColorPalette::staticMetaObject",
      // The double-click's colour dialog goes through the program's services.
      "CPanelColorPalette::SetColorChooser(std::function<bool (QWidget*, unsigned int, unsigned int&)>)",
  };
  // The sanitizers' type checks may also take the class's type information.
  taken.erase("typeinfo for CPanelColorPalette");
  EXPECT_EQ(taken, expected) << undefined;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(InstalledTree, AMovedInstallFindsItsLibraryAndItsReportTemplate) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString first = dir.filePath("first");
  const std::string log = RunCommand(Quoted(CHROMELA_CMAKE) + " --install " + Quoted(CHROMELA_BUILD_DIR) +
                                     " --prefix " + Quoted(first.toStdString()) + " 2>&1; echo status=$?");
  ASSERT_NE(log.find("status=0"), std::string::npos) << log;
  ASSERT_TRUE(QDir().mkpath(dir.filePath("moved")));
  const QString moved = dir.filePath("moved/elsewhere");
  ASSERT_TRUE(QDir().rename(first, moved));
  const QString bin = moved + "/bin";
  ASSERT_TRUE(QFileInfo(bin + "/chromela").isExecutable());

  const QString found = CDocCommands::ColourReportTemplate(bin);
  EXPECT_TRUE(found.startsWith(moved + u'/')) << found.toStdString();
  const QByteArray shipped = ReadAll(QString::fromStdString(testsupport::SourceDir()) + "/report/01.xml");
  ASSERT_FALSE(shipped.isEmpty());
  EXPECT_EQ(ReadAll(found), shipped) << found.toStdString();

  // The loader takes the palette library from the moved tree as well.
  const std::string trace =
      RunCommand("cd / && env -u LD_LIBRARY_PATH ldd " + Quoted((bin + "/chromela").toStdString()) + " 2>&1");
  const std::string library = Field(trace, "libpigmenta.so.1", "=> ", " ");
  EXPECT_EQ(library.rfind(moved.toStdString() + "/", 0), 0u) << trace;
}

}  // namespace
