// The SVG outline sheet: path data, number places and the whole document.

#include "chromela/doc/svgwriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/settings.h"
#include "kitfixture.h"
#include "xmllib/xml.h"
#include "xmllib/xmltestutil.h"

using kittest::Colour;
using kittest::MakeKit;
using kittest::RegionSpec;
using xmltest::ReadBytes;
using xmltest::ScratchDir;

namespace {

constexpr POINT kPenUp{-1, -1};

// Points (i, 2 i) for i = 0 .. n-1.
PxEdgeChain Line(int n) {
  PxEdgeChain points;
  for (int i = 0; i < n; ++i) points.push_back(POINT{i, 2 * i});
  return points;
}

// Settings globals put back after each test.
class SvgSheet : public ::testing::Test {
 protected:
  void TearDown() override {
    LabelSizeMin = 5;
    LabelSizeMax = 20;
    LabelColour = OutlineColour = RGB(93, 99, 88);
  }
  ScratchDir dir;
  CChromelaDoc doc;
};

}  // namespace

TEST_F(SvgSheet, PathDataThinsAndTurnsPointsIntoCurves) {
  struct Case {
    int points;
    int keepPercent;
    const char* data;
  };
  const Case cases[] = {
      {0, 25, ""},
      {1, 25, "M 0 100 "},
      {2, 25, "M 0 100 L 1 98 "},
      // Step 2 keeps points 0 and 2; no pair left for a curve.
      {3, 25, "M 0 100 L 2 96 "},
      // Step 2 keeps 0, 2, 4 and the last, 5: one curve, then a line.
      {6, 25, "M 0 100 Q 2 96 4 92 L 5 90 "},
      // All kept at 100 % (step 1): q = 4 curves over points 1 to 8.
      {9, 100, "M 0 100 Q 1 98 2 96 Q 3 94 4 92 Q 5 90 6 88 Q 7 86 8 84 "},
      // Step 4: positions 0, 4, ..., 96 and 99; 6 curves over 4 to 48, then 13 lines.
      {100, 25,
       "M 0 100 Q 4 92 8 84 Q 12 76 16 68 Q 20 60 24 52 Q 28 44 32 36 Q 36 28 40 20 "
       "Q 44 12 48 4 L 52 -4 L 56 -12 L 60 -20 L 64 -28 L 68 -36 L 72 -44 L 76 -52 L 80 -60 "
       "L 84 -68 L 88 -76 L 92 -84 L 96 -92 L 99 -98 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    doc.m_nKeepPercent = c.keepPercent;
    PxEdgeChain segment = Line(c.points);
    EXPECT_EQ(doc.BuildSvgPath(segment, 100), c.data);
    EXPECT_TRUE(segment.empty()) << "the segment is consumed";
  }
}

TEST_F(SvgSheet, SampleStepReadsThePercentageInRange) {
  struct Case {
    int keep, points, step;
  };
  const Case cases[] = {
      {25, 100, 4}, {25, 8, 2},   {25, 12, 4}, {25, 11, 2}, {25, 0, 2},  {0, 100, 3},
      {250, 7, 1},  {100, 2, 2},  {100, 3, 1}, {50, 7, 2},  {-5, 50, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.keep << "% of " << c.points);
    doc.m_nKeepPercent = c.keep;
    EXPECT_EQ(doc.GetPathSampleStep(c.points), c.step);
    // Only read: the worker asks while the user-interface thread may read it.
    EXPECT_EQ(doc.m_nKeepPercent, c.keep);
  }
}

TEST_F(SvgSheet, NumbersStayInsideTheSheet) {
  struct Case {
    int minSize, maxSize;
    POINT centre;
    DWORD radius;
    SvgTextPlace place;
  };
  // A 200 x 100 sheet.
  const Case cases[] = {
      {5, 20, {100, 50}, 20, {90, 60, 10}},   // size r / 2, moved by that half
      {5, 20, {3, 50}, 20, {0, 60, 10}},      // left edge
      {5, 20, {100, 99}, 3, {99, 5, 5}},      // top: y raised to the size
      {5, 20, {100, 0}, 20, {90, 89, 10}},    // bottom: lowered to H - size - 1
      {5, 20, {199, 50}, 2, {197, 51, 5}},    // right: lowered to W - size / 2 - 1
      {5, 20, {100, 50}, 3, {99, 51, 5}},     // small radius: the smallest size
      {5, 20, {100, 50}, 100, {50, 79, 20}},  // large radius: the largest size
      {30, 20, {100, 50}, 4, {98, 52, 20}},   // minimum above maximum: the maximum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.centre.x << "," << c.centre.y << " r" << c.radius);
    LabelSizeMin = c.minSize;
    LabelSizeMax = c.maxSize;
    const SvgTextPlace p = PlaceSvgRegionNumber(c.centre, c.radius, 200, 100);
    EXPECT_EQ(p.x, c.place.x);
    EXPECT_EQ(p.y, c.place.y);
    EXPECT_EQ(p.size, c.place.size);
  }
}

TEST_F(SvgSheet, HandLabelsKeepTheirPlaceWithinTheLimits) {
  struct Case {
    int minSize, maxSize;
    AppendIndex label;
    SvgTextPlace place;
  };
  const Case cases[] = {
      {5, 20, {40, 30, 12, 0}, {40, 70, 12}},
      {5, 20, {-8, 30, 2, 0}, {0, 70, 5}},      // raised to the smallest size and to column 0
      {5, 20, {300, 99, 40, 0}, {189, 20, 20}},  // too big, too far right, too high
      {30, 20, {40, 30, 12, 0}, {40, 69, 30}},   // minimum above maximum: its own size is not
      {30, 20, {40, 30, 25, 0}, {40, 70, 20}},   // ... above the maximum, so the minimum
      {5, 20, {40.5, 30.4, 12, 0}, {41, 70, 12}},  // a place between pixels: the nearest one
      {5, 20, {40.4, 30.5, 12, 0}, {40, 70, 12}},  // 100 - 30.5 = 69.5 rounds away from zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.label.x << "," << c.label.y << " s" << c.label.size);
    LabelSizeMin = c.minSize;
    LabelSizeMax = c.maxSize;
    const SvgTextPlace p = PlaceSvgHandLabel(c.label, 200, 100);
    EXPECT_EQ(p.x, c.place.x);
    EXPECT_EQ(p.y, c.place.y);
    EXPECT_EQ(p.size, c.place.size);
  }
}

TEST_F(SvgSheet, PictureWithoutRegionsGivesTitleAndFrameInRawUtf8) {
  MakeKit(doc, 200, 100, {}, 0, {});
  const std::string path = dir.File("sheet.svg");
  ASSERT_EQ(doc.WriteSvg(path), ExportResult::Written);
  EXPECT_EQ(ReadBytes(path),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
            "<title>数字油画</title>"
            "<rect x=\"1px\" y=\"1px\" width=\"199px\" height=\"99px\" "
            "style=\"stroke: blue; stroke-opacity: 1; stroke-width: 1; fill:none\"/></svg>\n");

  // Read back, the title is the same text.
  CXml xml;
  ASSERT_TRUE(xml.Open(path.c_str()));
  CXmlNode title(xml.GetRoot()->GetChild("title", FALSE));
  EXPECT_EQ(title.GetValue(""), "数字油画");
}

TEST_F(SvgSheet, SmallKitGivesTheWholeDocument) {
  LabelColour = RGB(0x12, 0x34, 0x56);
  OutlineColour = RGB(1, 2, 3);
  doc.m_nKeepPercent = 100;
  MakeKit(doc, 20, 10, {Colour(200, 10, 10), Colour(10, 200, 10), Colour(10, 10, 200)}, 3,
          {
              // A chain closed by a pen-up, then one with two pen-ups in a row
              // and a last segment without one.
              {Colour(10, 10, 200), 40, {5, 5}, 8, {{{1, 1}, {2, 1}, kPenUp}, {{3, 3}, kPenUp, kPenUp, {4, 4}, {4, 5}}}},
              // A chain that starts with a pen-up, and no label radius to speak of.
              {Colour(200, 10, 10), 12, {15, 2}, 1, {{kPenUp, {7, 7}}}},
          });
  doc.m_AppendIndexes.push_back({6, 4, 9, 1});

  const std::string path = dir.File("kit.svg");
  ASSERT_EQ(doc.WriteSvg(path), ExportResult::Written);
  const std::string style = "style=\"stroke:#010203; stroke-width: 0.2; stroke-opacity: 1; fill:none\"";
  EXPECT_EQ(ReadBytes(path),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
            "<title>数字油画</title>"
            "<rect x=\"1px\" y=\"1px\" width=\"19px\" height=\"9px\" "
            "style=\"stroke: blue; stroke-opacity: 1; stroke-width: 1; fill:none\"/>"
            "<path d=\"M 1 9 L 2 9 \" " + style + "/>"
            "<path d=\"M 3 7 \" " + style + "/>"
            "<path d=\"\" " + style + "/>"
            "<path d=\"M 4 6 L 4 5 \" " + style + "/>"
            "<path d=\"\" " + style + "/>"
            "<path d=\"M 7 3 \" " + style + "/>"
            // Numbers: palette entry 2 and 0, plus one, at least 5 pixels and
            // lowered to H - 5 - 1.
            "<text x=\"1\" y=\"4\" style=\"font-size:5;\" fill=\"#123456\">3</text>"
            "<text x=\"15\" y=\"4\" style=\"font-size:5;\" fill=\"#123456\">1</text>"
            // The hand label: the size 9 does not fit, y is lowered to H - 9 - 1.
            "<text x=\"6\" y=\"0\" style=\"font-size:9;\" fill=\"#123456\">2</text>"
            "</svg>\n");

  // The chains are only read.
  PxArea** areas = nullptr;
  ASSERT_EQ(doc.GetSourceImage()->GetAreaList(areas), 2);
  EXPECT_EQ(areas[0]->GetEdgeList().size(), 2u);
  EXPECT_EQ(areas[0]->GetEdgeList()[1].size(), 5u);
}

TEST_F(SvgSheet, FileNamesWithBlanksAndHashes) {
  MakeKit(doc, 30, 20, {}, 0, {});
  for (const char* name : {"my sheet.svg", "#1 sheet #2.svg", "数字 油画#.svg"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.File(name);
    ASSERT_EQ(doc.WriteSvg(path), ExportResult::Written);
    CXml xml;
    ASSERT_TRUE(xml.Open(path.c_str()));
    EXPECT_EQ(xml.GetRoot()->GetAttribute("width", 0), 30);
  }
  EXPECT_EQ(dir.Entries().size(), 3u) << "no temporary file is left behind";
}

TEST_F(SvgSheet, NothingWithoutAPictureAndAFailedSaveSaysSo) {
  const std::string path = dir.File("sheet.svg");
  EXPECT_EQ(doc.WriteSvg(path), ExportResult::NothingToExport);
  doc.m_pSourceImage = std::make_unique<PxImage>();  // not a valid picture
  EXPECT_EQ(doc.WriteSvg(path), ExportResult::NothingToExport);
  EXPECT_TRUE(dir.Entries().empty());

  MakeKit(doc, 30, 20, {}, 0, {});
  EXPECT_EQ(doc.WriteSvg(dir.File("missing folder/sheet.svg")), ExportResult::Failed);
  // A folder where the file should be: the folder stays as it was.
  std::filesystem::create_directory(dir.File("taken.svg"));
  EXPECT_EQ(doc.WriteSvg(dir.File("taken.svg")), ExportResult::Failed);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("taken.svg")));
}
