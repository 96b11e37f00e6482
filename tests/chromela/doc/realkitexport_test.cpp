// The SVG sheet and the colour report of a kit made from a real photograph
// the way the program makes it: separation, then the drawing's regions.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/colourreport.h"
#include "support/testdata.h"
#include "xmllib/xml.h"
#include "xmllib/xmltestutil.h"

namespace {

// coffee.png at 300 x 200, 24 colours, regions and outline paths.
bool MakeCoffeeKit(CChromelaDoc& doc, const std::string& path) {
  auto source = std::make_unique<PxImage>();
  if (!source->Load(path.c_str(), PX_TYPE_PNG) || !source->Resample(300, 200, 1)) return false;
  doc.GetEffectImage() = *source;
  doc.m_pSourceImage = std::move(source);
  doc.m_nColourCount = 24;
  doc.m_nMinRegion = 10;
  if (!doc.SeparateColours(false)) return false;
  doc.GenerateDrawing();
  PxArea** areas = nullptr;
  return doc.GetSourceImage()->GetAreaList(areas) > 0;
}

}  // namespace

TEST(RealKitExports, CoffeeSheetAndReportAgreeWithTheRegions) {
  REQUIRE_TESTDATA(photo, "skimage/coffee.png");
  CChromelaDoc doc;
  ASSERT_TRUE(MakeCoffeeKit(doc, photo)) << doc.GetEffectImage().GetLastError();
  PxArea** areas = nullptr;
  const int count = doc.GetSourceImage()->GetAreaList(areas);

  // What the regions say: segments (a pen-up ends one, a chain's tail is
  // one more), numbers and pixels per number.
  size_t segments = 0;
  std::map<int, int64_t> pixels;
  int64_t total = 0;
  for (int i = 0; i < count; ++i) {
    for (const PxEdgeChain& chain : areas[i]->GetEdgeList()) {
      bool open = false;
      for (const POINT& p : chain) {
        const bool penUp = p.x < 0 && p.y < 0;
        segments += penUp ? 1 : 0;
        open = !penUp;
      }
      segments += open ? 1 : 0;
    }
    const int number = doc.GetEffectImage().GetNearestIndex(areas[i]->m_Color) + 1;
    pixels[number] += int64_t(areas[i]->GetAreaPtList().size());
    total += int64_t(areas[i]->GetAreaPtList().size());
  }

  xmltest::ScratchDir dir;
  const std::string svgPath = dir.File("coffee sheet.svg");
  ASSERT_EQ(doc.WriteSvg(svgPath), ExportResult::Written);
  // Kept for a look in a browser (scripts/check-svg-in-browser.sh).
  if (const char* keep = std::getenv("CHROMELA_KEEP_EXPORTS")) {
    std::error_code ec;
    std::filesystem::copy_file(svgPath, std::string(keep) + "/coffee-sheet.svg",
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  CXml svg;
  ASSERT_TRUE(svg.Open(svgPath.c_str()));
  CXmlNodes elements(svg.GetRoot()->GetChildren());
  size_t paths = 0, texts = 0;
  for (LONG i = 0; i < elements.GetCount(); ++i) {
    CXmlNode e(elements[i]);
    const std::string name = e.GetName();
    if (name == "path") {
      ++paths;
      const std::string d = e.GetAttribute("d", "");
      EXPECT_TRUE(d.empty() || d.rfind("M ", 0) == 0) << d;
    } else if (name == "text") {
      ++texts;
      const int x = e.GetAttribute("x", -1), y = e.GetAttribute("y", -1);
      EXPECT_TRUE(x >= 0 && x < 300 && y > 0 && y < 200) << x << "," << y;
      EXPECT_EQ(pixels.count(e.GetValue(0)), 1u);
    }
  }
  EXPECT_EQ(paths, segments);
  EXPECT_EQ(texts, size_t(count));

  // An independent SVG renderer draws it at its size: the blue frame, and
  // outlines and numbers in the outline colour on white.
  if (std::filesystem::exists("/usr/bin/rsvg-convert")) {
    const std::string png = dir.File("coffee sheet.png");
    const std::string command =
        "/usr/bin/rsvg-convert --background-color=white -o '" + png + "' '" + svgPath + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    PxImage drawn;
    ASSERT_TRUE(drawn.Load(png.c_str(), PX_TYPE_PNG)) << drawn.GetLastError();
    ASSERT_EQ(drawn.GetWidth(), 300u);
    ASSERT_EQ(drawn.GetHeight(), 200u);
    int blue = 0, grey = 0;
    for (LONG y = 0; y < 200; ++y)
      for (LONG x = 0; x < 300; ++x) {
        const RGBQUAD c = drawn.GetPixelColor(x, y);
        if (c.rgbBlue > c.rgbRed + 60) ++blue;
        else if (c.rgbRed < 240 && std::abs(int(c.rgbRed) - c.rgbGreen) < 30) ++grey;
      }
    EXPECT_GE(blue, 2 * (300 + 200) - 8) << "the frame";
    EXPECT_GT(grey, 2000) << "outlines and numbers";
  }

  const std::string reportPath = dir.File("coffee report.doc");
  ASSERT_EQ(doc.ExportColourReport(testsupport::SourceDir() + "/report/01.xml", reportPath),
            ExportResult::Written);
  CXml report;
  ASSERT_TRUE(report.Open(reportPath.c_str()));
  CXmlNodes rows(report.SelectNodes("//*[local-name()='tr'][*[local-name()='td']]"));
  ASSERT_EQ(rows.GetCount(), LONG(pixels.size()));
  auto expected = pixels.begin();
  for (LONG i = 0; i < rows.GetCount(); ++i, ++expected) {
    CXmlNodes cells(CXmlNode(rows[i]).GetChildren());
    ASSERT_EQ(cells.GetCount(), 4);
    EXPECT_EQ(CXmlNode(cells[0]).GetValue(0), expected->first) << "rows in palette order";
    EXPECT_EQ(CXmlNode(cells[3]).GetValue(""), ColourShareText(expected->second, total));
  }
}
