// Pictures stored as resources of the program, read from the Qt resource
// store. The test program carries its own resources (resources/testresources.qrc):
// picture.png, a 3 x 2 picture written by our PNG encoder, and a text file.

#include "chromela/ui/qtresourcereader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "imagelib/core/pximage.h"
#include "uitest.h"

namespace {

const char kPicture[] = ":/testresources/picture.png";
const char kText[] = ":/testresources/notapicture.txt";

// The pixels of picture.png: every one differs.
RGBQUAD PictureColour(LONG x, LONG y) {
  return RGBQUAD{BYTE(40 * x + 10), BYTE(100 + 50 * y), BYTE(200 - 60 * x), 0};
}

::testing::AssertionResult IsThePicture(const PxImage& img) {
  if (img.GetWidth() != 3 || img.GetHeight() != 2 || img.GetBpp() != 24)
    return ::testing::AssertionFailure() << img.GetWidth() << " x " << img.GetHeight() << " x "
                                         << img.GetBpp() << ": " << img.GetLastError();
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) {
      const RGBQUAD c = img.GetPixelColor(x, y, false);
      const RGBQUAD want = PictureColour(x, y);
      if (std::memcmp(&c, &want, sizeof c) != 0)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
    }
  return ::testing::AssertionSuccess();
}

// A picture to be kept by a failed load.
PxImage Kept() {
  PxImage img(2, 2, 8, 0);
  img.SetLastError("before");
  return img;
}

}  // namespace

TEST(QtResourceReader, ReadsWholeResourcesAndNothingElse) {
  QTemporaryDir dir;
  const std::string outside = dir.filePath(QStringLiteral("outside.png")).toStdString();
  { std::ofstream(outside, std::ios::binary) << "\x89PNG"; }

  const struct {
    std::string name;
    bool found;
  } cases[] = {
      {kPicture, true},
      {"testresources/picture.png", true},   // the store's own prefix is optional
      {"/testresources/picture.png", true},
      {":/testresources/missing.png", false},
      {":/testresources", false},            // a folder of the store
      {"", false},
      {outside, false},                      // a file outside the store
  };
  const QtResourceReader& reader = QtResourceReader::Instance();
  for (const auto& c : cases) {
    std::vector<BYTE> bytes{1, 2, 3};
    EXPECT_EQ(reader.Read(c.name.c_str(), bytes), c.found) << c.name;
    if (!c.found) continue;
    ASSERT_GT(bytes.size(), 8u) << c.name;
    EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0) << c.name;
  }
  std::vector<BYTE> bytes;
  EXPECT_FALSE(reader.Read(nullptr, bytes));
}

TEST(PxImageLoadResource, DecodesAResourcePicture) {
  for (DWORD type : {DWORD{PX_TYPE_PNG}, DWORD{PX_TYPE_UNKNOWN}}) {
    PxImage img = Kept();
    ASSERT_TRUE(img.LoadResource(kPicture, type, &QtResourceReader::Instance())) << img.GetLastError();
    EXPECT_TRUE(IsThePicture(img)) << type;
    EXPECT_EQ(img.GetType(), DWORD{PX_TYPE_PNG});
  }
}

TEST(PxImageLoadResource, FailuresLeaveThePicture) {
  const QtResourceReader* qt = &QtResourceReader::Instance();
  const struct {
    const char* name;
    DWORD type;
    const ResourceReader* reader;
    const char* error;  // null: the decoder's own text, whatever it is
  } cases[] = {
      {":/testresources/missing.png", PX_TYPE_PNG, qt, "Unable to load resource!"},
      {":/testresources", PX_TYPE_PNG, qt, "Unable to load resource!"},
      {nullptr, PX_TYPE_PNG, qt, "Unable to load resource!"},
      {kPicture, PX_TYPE_PNG, nullptr, "Unable to load resource!"},  // no reader registered
      {kText, PX_TYPE_UNKNOWN, qt, "Decode: Unknown or wrong format"},
      {kText, PX_TYPE_PNG, qt, nullptr},
  };
  ResourceReader* const previous = SetResourceReader(nullptr);
  for (const auto& c : cases) {
    const std::string what = std::string(c.name ? c.name : "(null)") + " type " + std::to_string(c.type);
    PxImage img = Kept();
    EXPECT_FALSE(img.LoadResource(c.name, c.type, c.reader)) << what;
    if (c.error) {
      EXPECT_STREQ(img.GetLastError(), c.error) << what;
    } else {
      EXPECT_STRNE(img.GetLastError(), "Unable to load resource!") << what;
      EXPECT_STRNE(img.GetLastError(), "before") << what;
    }
    EXPECT_EQ(img.GetWidth(), 2u) << what;
    EXPECT_EQ(img.GetBpp(), 8u) << what;
    EXPECT_TRUE(img.IsValid()) << what;
  }
  SetResourceReader(previous);
}

class ResourceReaderApp : public AppTest {
 protected:
  void SetUp() override {
    previous = SetResourceReader(nullptr);
    AppTest::SetUp();
  }
  void TearDown() override {
    AppTest::TearDown();
    SetResourceReader(previous);
  }
  ResourceReader* previous = nullptr;
};

TEST_F(ResourceReaderApp, TheProgramRegistersTheQtStoreAtStartUp) {
  Start();
  EXPECT_EQ(GetResourceReader(), &QtResourceReader::Instance());
  PxImage img = Kept();
  EXPECT_TRUE(img.LoadResource(kPicture, PX_TYPE_PNG)) << img.GetLastError();
  EXPECT_TRUE(IsThePicture(img));
}
