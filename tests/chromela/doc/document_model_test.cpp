// The document's fields, its reset and its file-name helpers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/commandids.h"
#include "chromela/doc/settings.h"
#include "chromela/doc/workrecorder.h"

using doctest::GreyPicture;
using doctest::Import;

TEST(DocumentModel, NewDocumentDefaults) {
  CChromelaDoc doc;
  EXPECT_EQ(doc.GetSourceImage(), nullptr);
  EXPECT_FALSE(doc.GetEffectImage().IsValid());
  EXPECT_FALSE(doc.GetSheetImage().IsValid());
  EXPECT_FALSE(doc.GetBusyImage().IsValid());
  EXPECT_FALSE(doc.IsBusy());
  EXPECT_EQ(doc.GetUndoPos(), 0);
  for (int i = 0; i < UNDO_SLOTS; ++i) EXPECT_EQ(doc.GetUndoImage(i), nullptr) << i;
  EXPECT_TRUE(doc.m_ToolPoints.empty());
  EXPECT_TRUE(doc.m_AppendIndexes.empty());
  EXPECT_EQ(doc.m_strProjectPath, "");
  EXPECT_GT(doc.m_liFrequency, 0);
  EXPECT_EQ(doc.m_fElapsed, 0.0f);
  EXPECT_FALSE(doc.IsFitToWindow());
  EXPECT_FALSE(doc.IsSmoothDisplay());
  EXPECT_EQ(doc.GetZoom(), 1.0f);

  struct Field {
    const char* name;
    int value;
    int expected;
  };
  const Field fields[] = {
      {"m_nCurAction", doc.m_nCurAction, 0},
      {"m_crToolColour", int(doc.m_crToolColour), 0},
      {"m_nBrushWidth", doc.m_nBrushWidth, 1},
      {"m_nDpi", doc.m_nDpi, 72},
      {"m_nOutWidth", doc.m_nOutWidth, 0},
      {"m_nOutHeight", doc.m_nOutHeight, 0},
      {"m_nColourCount", doc.m_nColourCount, 32},
      {"m_nMinRegion", doc.m_nMinRegion, 10},
      {"m_nEdgeFidelity", doc.m_nEdgeFidelity, 5},
      {"m_nDecBpp", doc.m_nDecBpp, 4},
      {"m_nDecPalMethod", doc.m_nDecPalMethod, 1},
      {"m_bDecErrorDiffusion", doc.m_bDecErrorDiffusion, 0},
      {"m_bDecLimitColours", doc.m_bDecLimitColours, 0},
      {"m_nDecMaxColours", doc.m_nDecMaxColours, 256},
      {"m_nKeepPercent", doc.m_nKeepPercent, 25},
      {"m_nResizeWidth", doc.m_nResizeWidth, 0},
      {"m_nResizeHeight", doc.m_nResizeHeight, 0},
  };
  for (const Field& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
}

TEST(DocumentModel, SettingsGlobalsStartWithTheirDefaults) {
  EXPECT_EQ(LabelSizeMax, 20);
  EXPECT_EQ(LabelSizeMin, 5);
  EXPECT_EQ(LabelColour, 0x0058635Du);
  EXPECT_EQ(OutlineColour, 0x0058635Du);
  EXPECT_EQ(DefaultColourCount, 32);
  EXPECT_EQ(DefaultMinRegionPixels, 10);
  EXPECT_EQ(DefaultSmoothness, 75);
}

TEST(DocumentModel, ResetDropsPicturesAndHistoryButKeepsLabelsAndSheet) {
  CChromelaDoc doc;
  Import(doc, GreyPicture(6, 4, 50));
  for (int i = 0; i < UNDO_SLOTS + 1; ++i) {
    doc.PushUndo();
    doc.GetEffectImage().Clear(BYTE(i));
  }
  ASSERT_EQ(doc.GetUndoPos(), UNDO_SLOTS);
  doc.m_AppendIndexes.push_back({1, 2, 12, 3});
  doc.m_ToolPoints.push_back({4, 5});
  doc.GetSheetImage().Create(10, 10, 24);
  doc.GetBusyImage().Create(3, 3, 8);
  doc.m_nCurAction = ID_TOOL_LABEL;
  doc.m_strProjectPath = "kit.Cro";
  doc.m_fZoom = 2.0f;
  doc.m_nOutWidth = 640;
  const uint64_t generation = doc.GetGeneration();

  doc.ResetDocument();

  EXPECT_EQ(doc.GetSourceImage(), nullptr);
  EXPECT_FALSE(doc.GetEffectImage().IsValid());
  EXPECT_EQ(doc.GetEffectImage().GetEscape(), 0);
  EXPECT_EQ(doc.GetUndoPos(), 0);
  for (int i = 0; i < UNDO_SLOTS; ++i) EXPECT_EQ(doc.GetUndoImage(i), nullptr) << i;
  EXPECT_GT(doc.GetGeneration(), generation);
  EXPECT_FALSE(doc.IsBusy());
  // What the reset leaves.
  EXPECT_EQ(doc.m_AppendIndexes.size(), 1u);
  EXPECT_EQ(doc.m_ToolPoints.size(), 1u);
  EXPECT_TRUE(doc.GetSheetImage().IsValid());
  EXPECT_TRUE(doc.GetBusyImage().IsValid());
  EXPECT_EQ(doc.m_nCurAction, ID_TOOL_LABEL);
  EXPECT_EQ(doc.m_strProjectPath, "kit.Cro");
  EXPECT_EQ(doc.GetZoom(), 2.0f);
  EXPECT_EQ(doc.m_nOutWidth, 640);
}

TEST(DocumentModel, FileNameHelpers) {
  struct Case {
    std::string path, extension, stem;
  };
  const Case cases[] = {
      {"photo.JPG", "JPG", "photo"},
      {"/home/a.b/kit.v2.Png", "Png", "/home/a.b/kit.v2"},
      {"noextension", "", "noextension"},
      {"trailing.", "", "trailing"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CChromelaDoc::GetFileExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(CChromelaDoc::RemoveFileExtension(c.path), c.stem) << c.path;
  }
  EXPECT_EQ(CChromelaDoc::GetImageTypeFromExtension("jpg"), 3u);
  EXPECT_EQ(CChromelaDoc::GetImageTypeFromExtension("PNG"), 4u);
  EXPECT_EQ(CChromelaDoc::GetImageTypeFromExtension("xyz"), 0u);
}

TEST(DocumentModel, FindDifferentNeighbourTriesLeftUpRightDown) {
  CChromelaDoc doc;
  int x = 1, y = 1;
  const std::vector<int> none(9, 0);
  EXPECT_FALSE(doc.FindDifferentNeighbour(none.data(), 1, x, y)) << "no source picture";

  Import(doc, GreyPicture(3, 3, 0));
  // Row-major labels, row y at y * 3.
  std::vector<int> labels = {0, 4, 0,   // y = 0: (1,0) below
                             5, 1, 6,   // y = 1: (0,1) left, (2,1) right
                             0, 7, 0};  // y = 2: (1,2) above
  x = 1, y = 1;
  ASSERT_TRUE(doc.FindDifferentNeighbour(labels.data(), 1, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 1);

  labels[3] = 1;  // the left one now has the same label
  x = 1, y = 1;
  ASSERT_TRUE(doc.FindDifferentNeighbour(labels.data(), 1, x, y));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);

  labels[7] = 0;  // zero never counts
  x = 1, y = 1;
  ASSERT_TRUE(doc.FindDifferentNeighbour(labels.data(), 1, x, y));
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 1);

  // At the corner the outside neighbours are skipped.
  x = 0, y = 0;
  ASSERT_TRUE(doc.FindDifferentNeighbour(labels.data(), 0, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 1);

  labels = std::vector<int>(9, 1);
  x = 1, y = 1;
  EXPECT_FALSE(doc.FindDifferentNeighbour(labels.data(), 1, x, y));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
}
