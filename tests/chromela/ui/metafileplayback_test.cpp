// Metafiles drawn by the player the program registers: libwmf for placeable
// WMF files, libemf2svg and Qt's SVG renderer for EMF files; imported into
// the program and shown.

#include "chromela/ui/metafileplayback.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/chromelaview.h"
#include "chromela/ui/commandids.h"
#include "imagelib/core/pximage.h"
#include "support/metafilefixture.h"
#include "uitest.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

using testsupport::EmfLayout;
using testsupport::EmfRecord;
using testsupport::MakeEmf;
using testsupport::MakeWmf;
using testsupport::WmfLayout;
using testsupport::WmfRecord;

namespace {

class LibraryPlayer : public ::testing::Test {
 protected:
  void SetUp() override { previous = SetMetafilePlayer(&LibraryMetafilePlayer::Instance()); }
  void TearDown() override { SetMetafilePlayer(previous); }
  MetafilePlayer* previous = nullptr;
};

bool Decode(const std::vector<BYTE>& bytes, PxImage& img) {
  return img.Decode(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()), PX_TYPE_WMF);
}

bool IsRed(RGBQUAD c) { return c.rgbRed > 200 && c.rgbGreen < 50 && c.rgbBlue < 50; }
bool IsWhite(RGBQUAD c) { return c.rgbRed == 255 && c.rgbGreen == 255 && c.rgbBlue == 255; }

// Red in the middle, white in the corners and just outside the rectangle.
void ExpectRedRectangleInTheMiddle(const PxImage& img, const std::string& what) {
  ASSERT_TRUE(img.IsValid()) << what;
  EXPECT_EQ(img.GetBpp(), 24u) << what;
  const LONG w = LONG(img.GetWidth());
  const LONG h = LONG(img.GetHeight());
  EXPECT_TRUE(IsRed(img.GetPixelColor(w / 2, h / 2))) << what;
  EXPECT_TRUE(IsRed(img.GetPixelColor(w / 3, h / 3))) << what;
  EXPECT_TRUE(IsRed(img.GetPixelColor(2 * w / 3, 2 * h / 3))) << what;
  for (POINT p : {POINT{0, 0}, POINT{w - 1, 0}, POINT{0, h - 1}, POINT{w - 1, h - 1},
                  POINT{w / 8, h / 2}, POINT{w / 2, 7 * h / 8}})
    EXPECT_TRUE(IsWhite(img.GetPixelColor(p.x, p.y))) << what << " at " << p.x << "," << p.y;
}

WmfLayout OneInch() { return WmfLayout{}; }  // 1440 units at 1440 per inch

TEST_F(LibraryPlayer, WmfAndEmfWithARedRectangleAreDrawn) {
  WmfLayout moved;
  moved.left = -300;
  moved.top = 200;
  moved.right = 1140;
  moved.bottom = 1640;
  WmfLayout wide;
  wide.right = 2880;
  EmfLayout emfMoved;
  emfMoved.left = 40;
  emfMoved.top = -30;
  emfMoved.right = 240;
  emfMoved.bottom = 70;
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD width, height;
  };
  const Case cases[] = {
      {"placeable, one inch", MakeWmf(OneInch()), 96, 96},
      {"placeable, box away from the origin", MakeWmf(moved), 96, 96},
      {"placeable, two inches wide", MakeWmf(wide), 192, 96},
      {"enhanced", MakeEmf(EmfLayout{}), 99, 99},
      {"enhanced, bounds away from the origin", MakeEmf(emfMoved), 200, 100},
  };
  for (const Case& c : cases) {
    PxImage img;
    ASSERT_TRUE(Decode(c.bytes, img)) << c.what << ": " << img.GetLastError();
    EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_WMF)) << c.what;
    EXPECT_EQ(img.GetWidth(), c.width) << c.what;
    EXPECT_EQ(img.GetHeight(), c.height) << c.what;
    ExpectRedRectangleInTheMiddle(img, c.what);
  }
}

TEST_F(LibraryPlayer, LargeDrawingsAreDrawnAtTheLimit) {
  WmfLayout big;
  big.right = 8000;
  big.bottom = 2000;
  big.inch = 96;
  PxImage img;
  ASSERT_TRUE(Decode(MakeWmf(big), img)) << img.GetLastError();
  EXPECT_EQ(img.GetWidth(), 4000u);
  EXPECT_EQ(img.GetHeight(), 1000u);
  ExpectRedRectangleInTheMiddle(img, "8000 x 2000");
}

TEST_F(LibraryPlayer, TextIsDrawnWithAnInstalledFont) {
  // 720 units high letters in a face the library maps onto the URW fonts.
  WmfLayout s;
  std::vector<BYTE> font = WmfRecord(0x02FB, {-720, 0, 0, 0, 700, 0, 0, 0, 0});
  for (char ch : std::string("Helvetica")) font.push_back(BYTE(ch));
  font.push_back(0);
  if (font.size() % 2) font.push_back(0);
  font[0] = BYTE(font.size() / 2);
  std::vector<BYTE> records = WmfRecord(0x020B, {0, 0});
  const std::vector<BYTE>& face = font;
  const std::vector<BYTE> ext = WmfRecord(0x020C, {1440, 1440});
  const std::vector<BYTE> select = WmfRecord(0x012D, {0});
  const std::vector<BYTE> text = WmfRecord(0x0521, {2, int16_t('H' | ('H' << 8)), 200, 100});
  const std::vector<BYTE> end = WmfRecord(0x0000, {});
  for (const auto* r : {&ext, &face, &select, &text, &end}) records.insert(records.end(), r->begin(), r->end());
  s.records = records;
  PxImage img;
  ASSERT_TRUE(Decode(MakeWmf(s), img)) << img.GetLastError();
  bool dark = false;
  for (LONG y = 0; y < LONG(img.GetHeight()) && !dark; ++y)
    for (LONG x = 0; x < LONG(img.GetWidth()) && !dark; ++x) dark = img.GetPixelGray(x, y) < 64;
  EXPECT_TRUE(dark) << "no letters drawn";
}

TEST_F(LibraryPlayer, EscapeGivesCancelled) {
  for (const auto& bytes : {MakeWmf(OneInch()), MakeEmf(EmfLayout{})}) {
    PxImage img;
    img.SetEscape(1);
    EXPECT_FALSE(Decode(bytes, img));
    EXPECT_STREQ(img.GetLastError(), "Cancelled");
    EXPECT_FALSE(img.IsValid());
  }
}

// Metafiles bent in every way a few changed bytes can bend them: each either
// decodes or fails with a text, nothing reaches the console, and the
// sanitizers watch the libraries' memory.
TEST_F(LibraryPlayer, DamagedMetafilesFailCleanlyAndQuietly) {
  std::vector<std::vector<BYTE>> damaged;
  const std::vector<BYTE> originals[] = {MakeWmf(OneInch()), MakeEmf(EmfLayout{})};
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (const auto& original : originals) {
    for (size_t cut = 8; cut < original.size(); cut += 7)
      damaged.emplace_back(original.begin(), original.begin() + long(cut));
    for (int i = 0; i < 150; ++i) {
      std::vector<BYTE> bytes = original;
      const int changes = 1 + int(next() % 4);
      for (int k = 0; k < changes; ++k) bytes[next() % bytes.size()] = BYTE(next());
      damaged.push_back(std::move(bytes));
    }
  }

  std::fflush(stderr);
  std::fflush(stdout);
  FILE* capture = std::tmpfile();
  ASSERT_NE(capture, nullptr);
  const int savedErr = ::dup(2);
  const int savedOut = ::dup(1);
  ::dup2(::fileno(capture), 2);
  ::dup2(::fileno(capture), 1);
#if defined(__SANITIZE_ADDRESS__)
  // A sanitizer's report still reaches the real console.
  __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(savedErr)));
#endif
  std::vector<std::string> silentFailures;
  for (size_t i = 0; i < damaged.size(); ++i) {
    PxImage img;
    if (!Decode(damaged[i], img) && !img.GetLastError()[0]) silentFailures.push_back(std::to_string(i));
  }
  std::fflush(stderr);
  std::fflush(stdout);
  ::dup2(savedErr, 2);
  ::dup2(savedOut, 1);
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(2)));
#endif
  ::close(savedErr);
  ::close(savedOut);
  std::string said;
  std::rewind(capture);
  char buffer[512];
  while (std::fgets(buffer, sizeof(buffer), capture)) said += buffer;
  std::fclose(capture);
  EXPECT_TRUE(silentFailures.empty()) << "failed without a text: " << silentFailures.front();
  EXPECT_EQ(said, "");
}

// ------------------------------------------------------------ in the program

class MetafileImport : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Start();
    ASSERT_TRUE(dir.isValid());
  }
  QString Write(const QString& name, const std::vector<BYTE>& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return f.fileName();
  }
  QTemporaryDir dir;
};

TEST_F(MetafileImport, WmfAndEmfAreImportedAndShownDrawn) {
  const QString files[] = {Write(QStringLiteral("red.wmf"), MakeWmf(OneInch())),
                           Write(QStringLiteral("red.EMF"), MakeEmf(EmfLayout{}))};
  for (const QString& path : files) {
    ui.fileAnswers.push_back(FileDialogResult{path, 0});
    Frame().OnCommand(ID_IMPORT_IMAGE);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui.messages.empty()) << path << ": " << (ui.messages.empty() ? QString() : ui.messages[0].text);
    const PxImage* source = app->GetDocument()->GetSourceImage();
    ASSERT_NE(source, nullptr) << path;
    EXPECT_EQ(source->GetType(), DWORD(PX_TYPE_WMF));
    ExpectRedRectangleInTheMiddle(*source, path.toStdString());

    // The view shows the drawing: red and white on screen.
    CChromelaView* view = Frame().GetActiveView();
    view->viewport()->repaint();
    const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    bool red = false, white = false;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb c = shot.pixel(x, y);
        red = red || (qRed(c) > 200 && qGreen(c) < 50 && qBlue(c) < 50);
        white = white || c == qRgb(255, 255, 255);
      }
    EXPECT_TRUE(red && white) << path;
  }

  // Metafiles are read only.
  PxImage copy(*app->GetDocument()->GetSourceImage());
  EXPECT_FALSE(copy.Save(QFile::encodeName(dir.filePath(QStringLiteral("out.wmf"))).constData(),
                         PX_TYPE_WMF));
  EXPECT_STREQ(copy.GetLastError(), "Save WMF not supported");
}

}  // namespace
