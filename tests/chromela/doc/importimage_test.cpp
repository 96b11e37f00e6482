// Import of a picture file into the document: the type from the extension,
// the document replaced only after a successful decode, and the input size.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/commandids.h"
#include "chromela/doc/workrecorder.h"
#include "imagelib/core/pximage.h"

using doctest::GreyPicture;
using doctest::Import;
using doctest::SamePixels;

namespace {

// A 24-bit picture whose every pixel differs from its neighbours.
std::unique_ptr<PxImage> Gradient(DWORD width, DWORD height) {
  auto p = std::make_unique<PxImage>(width, height, 24, 0);
  for (LONG y = 0; y < LONG(height); ++y)
    for (LONG x = 0; x < LONG(width); ++x)
      p->SetPixelColor(x, y, RGBQUAD{BYTE(x * 7), BYTE(y * 13), BYTE(x + y), 0});
  return p;
}

class ImportImageTest : public ::testing::Test {
 protected:
  ImportImageTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "chromela-import-XXXXXX").string();
    m_dir = mkdtemp(pattern.data());
  }
  ~ImportImageTest() override { std::filesystem::remove_all(m_dir); }

  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  std::string Write(const std::string& name, PxImage& picture, DWORD type) {
    EXPECT_TRUE(picture.Save(Path(name).c_str(), type)) << picture.GetLastError();
    return Path(name);
  }
  std::string WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }

  // A document as a kit in progress: a source, an undo step, a hand label
  // and a sheet picture.
  void MakeKit() {
    Import(doc, GreyPicture(10, 8, 50));
    doc.PushUndo();
    doc.m_AppendIndexes.push_back(AppendIndex{1, 2, 12, 3});
    doc.GetSheetImage().Create(10, 8, 24);
    doc.m_nOutWidth = 10;
    doc.m_nOutHeight = 8;
    doc.m_strProjectPath = Path("kit.Cro");
  }

  std::string m_dir;
  CChromelaDoc doc;
};

TEST_F(ImportImageTest, TheTypeComesFromTheLowerCasedExtension) {
  auto picture = Gradient(33, 21);
  struct Case {
    const char* name;
    DWORD written;
    DWORD imported;
  } cases[] = {
      {"a.bmp", PX_TYPE_BMP, PX_TYPE_BMP},
      {"B.PNG", PX_TYPE_PNG, PX_TYPE_PNG},
      {"c.JpEg", PX_TYPE_JPG, PX_TYPE_JPG},
      // A name that lies about its content still imports: the library tries
      // every decoder after the named one.
      {"d.tga", PX_TYPE_PNG, PX_TYPE_PNG},
      {"e.unknown", PX_TYPE_BMP, PX_TYPE_BMP},
  };
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(doc.ImportImageFile(Write(c.name, *picture, c.written), error)) << c.name << ": " << error;
    const PxImage* source = doc.GetSourceImage();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetType(), c.imported) << c.name;
    EXPECT_EQ(source->GetWidth(), 33u);
    EXPECT_EQ(source->GetHeight(), 21u);
  }
}

TEST_F(ImportImageTest, ReplacesTheKitWithThePictureAndACopyOfIt) {
  MakeKit();
  auto picture = Gradient(40, 30);
  std::string error;
  ASSERT_TRUE(doc.ImportImageFile(Write("new.bmp", *picture, PX_TYPE_BMP), error)) << error;

  ASSERT_NE(doc.GetSourceImage(), nullptr);
  EXPECT_TRUE(SamePixels(doc.GetEffectImage(), *doc.GetSourceImage()));
  EXPECT_EQ(doc.GetSourceImage()->GetPixelColor(39, 29).rgbBlue, picture->GetPixelColor(39, 29).rgbBlue);
  EXPECT_EQ(doc.m_nOutWidth, 40);
  EXPECT_EQ(doc.m_nOutHeight, 30);
  EXPECT_EQ(doc.GetUndoPos(), 0);
  EXPECT_EQ(doc.GetUndoImage(0), nullptr);
  EXPECT_TRUE(doc.m_AppendIndexes.empty());
  EXPECT_FALSE(doc.GetSheetImage().IsValid());
  EXPECT_EQ(doc.m_strProjectPath, "") << "a new kit, no project of its own";
  EXPECT_GE(doc.m_fElapsed, 0.0f);
}

TEST_F(ImportImageTest, AFileThatCannotBeReadLeavesTheKitAndSaysWhy) {
  MakeKit();
  const PxImage* source = doc.GetSourceImage();
  struct Case {
    const char* what;
    std::string path;
    const char* reason;  // part of the error text
  } cases[] = {
      {"missing", Path("missing.png"), "missing.png"},
      {"damaged", WriteBytes("damaged.png", std::string("\x89PNG\r\n\x1a\n", 8) + "garbage"), ""},
      {"empty", WriteBytes("empty.bmp", ""), ""},
      {"not a picture", WriteBytes("notes.jpg", "just some text, nothing to see"), ""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(doc.ImportImageFile(c.path, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(doc.GetSourceImage(), source) << c.what;
    EXPECT_TRUE(doc.GetEffectImage().IsValid()) << c.what;
    EXPECT_EQ(doc.GetUndoPos(), 1) << c.what;
    EXPECT_EQ(doc.m_AppendIndexes.size(), 1u) << c.what;
    EXPECT_TRUE(doc.GetSheetImage().IsValid()) << c.what;
    EXPECT_EQ(doc.m_nOutWidth, 10) << c.what;
    EXPECT_EQ(doc.m_strProjectPath, Path("kit.Cro")) << c.what;
  }
}

TEST_F(ImportImageTest, ANameWithoutExtensionIsNotImported) {
  MakeKit();
  auto picture = Gradient(8, 8);
  std::filesystem::create_directory(Path("folder.png"));
  for (const std::string& name : {std::string("plain"), std::string("ends-with-dot."), std::string("folder.png/inner")}) {
    const std::string path = Write(name, *picture, PX_TYPE_PNG);
    std::string error = "left over";
    EXPECT_FALSE(doc.ImportImageFile(path, error)) << name;
    EXPECT_EQ(error, "") << name;
    EXPECT_EQ(doc.GetSourceImage()->GetWidth(), 10u) << name;
  }
}

TEST_F(ImportImageTest, TheInputSizeResamplesTheSourceAndBecomesTheOutputSize) {
  auto picture = Gradient(40, 30);
  std::string error;
  ASSERT_TRUE(doc.ImportImageFile(Write("p.png", *picture, PX_TYPE_PNG), error));
  ASSERT_TRUE(doc.ResizeImportedImage(20, 45, error)) << error;
  const PxImage& source = *doc.GetSourceImage();
  EXPECT_EQ(source.GetWidth(), 20u);
  EXPECT_EQ(source.GetHeight(), 45u);
  EXPECT_EQ(source.GetType(), DWORD(PX_TYPE_PNG));
  EXPECT_TRUE(SamePixels(doc.GetEffectImage(), source));
  EXPECT_EQ(doc.m_nOutWidth, 20);
  EXPECT_EQ(doc.m_nOutHeight, 45);
  // Nearest pixel: the corner keeps the corner's colour.
  EXPECT_EQ(source.GetPixelColor(0, 0).rgbGreen, picture->GetPixelColor(0, 0).rgbGreen);

  // A size past the picture memory limit changes nothing.
  EXPECT_FALSE(doc.ResizeImportedImage(65535, 65535, error));
  EXPECT_NE(error.find("PXIMAGE_MAX_MEMORY"), std::string::npos) << error;
  EXPECT_EQ(doc.GetSourceImage()->GetWidth(), 20u);
  EXPECT_EQ(doc.m_nOutWidth, 20);
}

TEST_F(ImportImageTest, ImportingWhileAnOperationRunsEndsItFirst) {
  Import(doc, GreyPicture(1200, 900, 90));
  ASSERT_TRUE(doc.StartOperation(ID_BLUR));
  auto picture = Gradient(16, 12);
  std::string error;
  ASSERT_TRUE(doc.ImportImageFile(Write("q.bmp", *picture, PX_TYPE_BMP), error)) << error;
  EXPECT_FALSE(doc.IsBusy());
  EXPECT_EQ(doc.GetSourceImage()->GetWidth(), 16u);
  EXPECT_EQ(doc.GetEffectImage().GetWidth(), 16u);
}

}  // namespace
