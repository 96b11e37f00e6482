#include <gtest/gtest.h>
#include <link.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pigmenta/panelcolorpalette.h"
#include "support/runcommand.h"
#include "support/testdata.h"

namespace {

// Path of the loaded libpigmenta, as the dynamic loader found it.
std::string LoadedLibraryPath() {
  std::string found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("libpigmenta.so") == std::string::npos) return 0;
        *static_cast<std::string*>(out) = name;
        return 1;
      },
      &found);
  return found;
}

using testsupport::RunCommand;

}  // namespace

TEST(PigmentaLibrary, IsLoadedUnderItsSoname) {
  CColorPalette keepLinked;
  const std::string path = LoadedLibraryPath();
  ASSERT_FALSE(path.empty()) << "libpigmenta is not among the loaded objects";
  EXPECT_NE(path.find("libpigmenta.so.1"), std::string::npos) << path;
  const std::string dynamic = RunCommand("readelf -d '" + path + "' 2>&1");
  EXPECT_NE(dynamic.find("Library soname: [libpigmenta.so.1]"), std::string::npos) << dynamic;
}

TEST(PigmentaLibrary, ExportsBothClassesAndHidesTheRest) {
  const std::string path = LoadedLibraryPath();
  ASSERT_FALSE(path.empty());
  const std::string symbols = RunCommand("nm -D -C --defined-only '" + path + "' 2>&1");
  const char* const exported[] = {
      "CColorPalette::CColorPalette()",
      "CColorPalette::~CColorPalette()",
      "CColorPalette::loadPalette(",
      "CColorPalette::GetPaletteName",
      "CColorPalette::GetColorBits() const",
      "CColorPalette::GetPaletteData(int&)",
      "CColorPalette::GetColorNameByIndex",
      "CColorPalette::GetColorNameByValue",
      "CColorPalette::SetShowPalette(RGBQUAD const*, int)",
      "CColorPalette::AddNewColor(unsigned int)",
      "CColorPalette::DeleteColor(unsigned int)",
      "CColorPalette::LoadStdPalette()",
      "CColorPalette::LoadPantonePalette()",
      // The members the program binds.
      "CPanelColorPalette::CPanelColorPalette(QWidget*)",
      "CPanelColorPalette::~CPanelColorPalette()",
      "CPanelColorPalette::GetShowPalette(int&)",
      "CPanelColorPalette::SetShowPalette(RGBQUAD const*, int)",
      "CPanelColorPalette::AddNewColor(unsigned int)",
      "CPanelColorPalette::DeleteColor(unsigned int)",
      "CPanelColorPalette::GetNameByValue",
      "CPanelColorPalette::DrawColorGrid(QPainter*)",
      "CPanelColorPalette::SetColorChooser(",
      "CPanelColorPalette::PaletteColor(unsigned int, int)",
      "CPanelColorPalette::staticMetaObject",
      "vtable for CPanelColorPalette",
      "typeinfo for CPanelColorPalette",
  };
  for (const char* s : exported) EXPECT_NE(symbols.find(s), std::string::npos) << s;
  // The built-in tables stay inside.
  EXPECT_EQ(symbols.find("StandardPaletteTable"), std::string::npos);
  EXPECT_EQ(symbols.find("PantonePaletteTable"), std::string::npos);
}

// The palette model builds without Qt: none of its files may include it.
TEST(PigmentaLibrary, ModelFilesDoNotIncludeQt) {
  const std::string src = testsupport::SourceDir();
  for (const char* file : {"colorpalette.h", "colorpalette.cpp", "builtinpalettes.h",
                           "builtinpalettes.cpp", "palettegrid.h", "pigmentaexport.h"}) {
    std::ifstream in(src + "/pigmenta/" + file);
    ASSERT_TRUE(in) << src << "/pigmenta/" << file;
    std::stringstream text;
    text << in.rdbuf();
    std::string line;
    while (std::getline(text, line)) {
      if (line.find("#include") == std::string::npos) continue;
      EXPECT_EQ(line.find("<Q"), std::string::npos) << file << ": " << line;
      EXPECT_EQ(line.find("\"Q"), std::string::npos) << file << ": " << line;
    }
  }
}
