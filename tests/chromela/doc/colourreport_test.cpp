// The colour-usage report: rows, shares and the template around them.

#include "chromela/doc/colourreport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "kitfixture.h"
#include "support/testdata.h"
#include "xmllib/xml.h"
#include "xmllib/xmltestutil.h"

using kittest::Colour;
using kittest::MakeKit;
using kittest::RegionSpec;
using xmltest::ReadBytes;
using xmltest::ScratchDir;
using xmltest::WriteBytes;

namespace {

// A template with text around the table and sections before and after it.
const char* const kTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<html><head><title>报告</title></head><body>"
    "<div tname=\"版权设置\"><p>版权</p></div>"
    "<div tname=\"调色板\"><p>前</p><table border=\"1\"><tr><th>编号</th></tr></table><p>后</p></div>"
    "<div tname=\"油画效果图\"><p>图</p></div>"
    "</body></html>\n";

const RGBQUAD kRed = Colour(200, 10, 10);
const RGBQUAD kGreen = Colour(10, 200, 10);
const RGBQUAD kBlue = Colour(0x5d, 0x63, 0x58);

RegionSpec Region(RGBQUAD colour, size_t pixels) { return {colour, pixels, {1, 1}, 1, {}}; }

// The markup of one report row.
std::string Row(int number, const std::string& code, const std::string& share) {
  return "<tr><td><div align=\"center\">" + std::to_string(number) + "</div></td><td bgcolor=\"" + code +
         "\"><div align=\"center\"/></td><td><div align=\"center\">" + code +
         "</div></td><td><div align=\"center\">" + share + "</div></td></tr>";
}

class ColourReport : public ::testing::Test {
 protected:
  void SetUp() override {
    templatePath = dir.File("01.xml");
    WriteBytes(templatePath, kTemplate);
    // The template as the XML layer reads and writes it, without rows.
    CXml xml;
    xml.Open(templatePath.c_str());
    xml.Save(dir.File("plain.xml").c_str());
    plain = ReadBytes(dir.File("plain.xml"));
  }

  // The plain template with rows after the header row of the colour table.
  std::string WithRows(const std::string& rows) const {
    std::string text = plain;
    const std::string header = "<tr><th>编号</th></tr>";
    const size_t at = text.find(header);
    EXPECT_NE(at, std::string::npos);
    return text.insert(at + header.size(), rows);
  }

  ScratchDir dir;
  CChromelaDoc doc;
  std::string templatePath;
  std::string plain;
};

}  // namespace

TEST(ColourShare, TwoDecimalsOfTheSinglePrecisionShare) {
  EXPECT_EQ(ColourShareText(7, 7), "100.00%");
  EXPECT_EQ(ColourShareText(1, 3), "33.33%");
  EXPECT_EQ(ColourShareText(2, 3), "66.67%");
  EXPECT_EQ(ColourShareText(1, 8), "12.50%");
  EXPECT_EQ(ColourShareText(1, 300000), "0.00%");
}

TEST_F(ColourReport, RowsFollowThePaletteAndAddUpRegionsOfOneColour) {
  // Palette colours 1 and 3 in use; colour 1 by two regions.
  MakeKit(doc, 10, 10, {kRed, kGreen, kBlue}, 3,
          {Region(kBlue, 30), Region(kRed, 20), Region(kRed, 10), Region(Colour(0x5e, 0x63, 0x58), 20)});
  const std::string path = dir.File("report.doc");
  ASSERT_EQ(doc.ExportColourReport(templatePath, path), ExportResult::Written);
  EXPECT_EQ(ReadBytes(path), WithRows(Row(1, "#c80a0a", "37.50%") + Row(3, "#5d6358", "62.50%")));
}

TEST_F(ColourReport, SharesOfOneAndOfThreeEqualRegions) {
  MakeKit(doc, 10, 10, {kRed, kGreen, kBlue}, 3, {Region(kGreen, 100)});
  const std::string path = dir.File("one.doc");
  ASSERT_EQ(doc.ExportColourReport(templatePath, path), ExportResult::Written);
  EXPECT_EQ(ReadBytes(path), WithRows(Row(2, "#0ac80a", "100.00%")));

  MakeKit(doc, 10, 10, {kRed, kGreen, kBlue}, 3, {Region(kRed, 40), Region(kGreen, 40), Region(kBlue, 40)});
  ASSERT_EQ(doc.ExportColourReport(templatePath, path), ExportResult::Written);
  EXPECT_EQ(ReadBytes(path), WithRows(Row(1, "#c80a0a", "33.33%") + Row(2, "#0ac80a", "33.33%") +
                                      Row(3, "#5d6358", "33.33%")));
}

TEST_F(ColourReport, WithoutRegionsTheTemplateComesOutUnchanged) {
  MakeKit(doc, 10, 10, {kRed}, 1, {});
  const std::string path = dir.File("empty.doc");
  ASSERT_EQ(doc.ExportColourReport(templatePath, path), ExportResult::Written);
  EXPECT_EQ(ReadBytes(path), plain);
}

TEST_F(ColourReport, AColourPastTheUsedCountGetsItsOwnRow) {
  // Only entry 0 counts as used, yet a region has the colour of entry 2.
  MakeKit(doc, 10, 10, {kRed, kGreen, kBlue}, 1, {Region(kRed, 10), Region(kBlue, 30)});
  const std::string path = dir.File("past.doc");
  ASSERT_EQ(doc.ExportColourReport(templatePath, path), ExportResult::Written);
  EXPECT_EQ(ReadBytes(path), WithRows(Row(1, "#c80a0a", "25.00%") + Row(3, "#5d6358", "75.00%")));
}

TEST_F(ColourReport, TemplatesWithoutBodyOrColourSection) {
  MakeKit(doc, 10, 10, {kRed}, 1, {Region(kRed, 10)});
  struct Case {
    const char* text;
    const char* saved;
  };
  const Case cases[] = {
      // No body: an empty one is appended, no rows.
      {"<doc><head/></doc>", "<?xml version=\"1.0\"?>\n<doc><head/><body/></doc>\n"},
      // No colour section: a copy.
      {"<doc><body><div tname=\"其他\"/></body></doc>",
       "<?xml version=\"1.0\"?>\n<doc><body><div tname=\"其他\"/></body></doc>\n"},
      // A colour section without a table gets one.
      {"<doc><body><div tname=\"调色板\"/></body></doc>",
       "<?xml version=\"1.0\"?>\n<doc><body><div tname=\"调色板\"><table>"
       "<tr><td><div align=\"center\">1</div></td><td bgcolor=\"#c80a0a\"><div align=\"center\"/></td>"
       "<td><div align=\"center\">#c80a0a</div></td><td><div align=\"center\">100.00%</div></td></tr>"
       "</table></div></body></doc>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteBytes(templatePath, c.text);
    const std::string path = dir.File("out.doc");
    ASSERT_EQ(doc.ExportColourReport(templatePath, path), ExportResult::Written);
    EXPECT_EQ(ReadBytes(path), c.saved);
  }
}

TEST_F(ColourReport, FailuresLeaveNoFileAndSaySo) {
  const std::string path = dir.File("report.doc");
  // No picture: nothing to say.
  EXPECT_EQ(doc.ExportColourReport(templatePath, path), ExportResult::NothingToExport);
  // No palette colours in use.
  MakeKit(doc, 10, 10, {kRed}, 0, {Region(kRed, 10)});
  EXPECT_EQ(doc.ExportColourReport(templatePath, path), ExportResult::Failed);

  MakeKit(doc, 10, 10, {kRed}, 1, {Region(kRed, 10)});
  // A missing template, and one that does not parse.
  std::string why;
  EXPECT_EQ(doc.ExportColourReport(dir.File("none.xml"), path, &why), ExportResult::Failed);
  EXPECT_EQ(why, "the template " + dir.File("none.xml") +
                     " cannot be read: cannot open the file: No such file or directory");
  WriteBytes(dir.File("broken.xml"), "<html><body>");
  EXPECT_EQ(doc.ExportColourReport(dir.File("broken.xml"), path), ExportResult::Failed);
  EXPECT_FALSE(std::filesystem::exists(path));
  // A save that cannot be made keeps what was there.
  std::filesystem::create_directory(dir.File("taken.doc"));
  EXPECT_EQ(doc.ExportColourReport(templatePath, dir.File("taken.doc")), ExportResult::Failed);
  EXPECT_EQ(doc.ExportColourReport(templatePath, dir.File("no folder/report.doc")), ExportResult::Failed);
}

TEST_F(ColourReport, TheShippedTemplateTakesTheRowsAfterItsHeader) {
  const std::string shipped = testsupport::SourceDir() + "/report/01.xml";
  MakeKit(doc, 10, 10, {kRed, kGreen}, 2, {Region(kRed, 10), Region(kGreen, 30)});
  const std::string path = dir.File("数字油画 #1.doc");
  ASSERT_EQ(doc.ExportColourReport(shipped, path), ExportResult::Written);

  CXml xml;
  ASSERT_TRUE(xml.Open(path.c_str()));
  CXmlNodes sections(xml.GetRoot()->GetChild("body", FALSE)->GetChildren());
  int found = 0;
  for (LONG i = 0; i < sections.GetCount(); ++i) {
    CXmlNode section(sections[i]);
    const std::string name = section.GetAttribute("tname", "");
    if (name == "版权设置" || name == "油画效果图") ++found;
    if (name != "调色板") continue;
    ++found;
    CXmlNodes rows(section.GetChild("table", FALSE)->GetChildren());
    ASSERT_EQ(rows.GetCount(), 3);
    EXPECT_EQ(CXmlNode(rows[0]).GetChildren()->GetCount(), 4) << "the header row";
    EXPECT_EQ(CXmlNode(rows[1]).GetOuterXml(), Row(1, "#c80a0a", "25.00%"));
    EXPECT_EQ(CXmlNode(rows[2]).GetOuterXml(), Row(2, "#0ac80a", "75.00%"));
  }
  EXPECT_EQ(found, 3) << "the three sections are still there";
}
