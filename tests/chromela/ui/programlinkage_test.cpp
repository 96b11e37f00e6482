// The program binds Pigmenta when it is loaded: the library is needed by
// name, found through a RUNPATH relative to the program, bound at once, and
// the program takes from it the grid's seven members (and the signal
// mechanics of the grid widget and the colour-dialog hook) and nothing else.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "support/runcommand.h"

namespace {

#ifndef CHROMELA_PROGRAM
#error "CHROMELA_PROGRAM names the built program"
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

}  // namespace
