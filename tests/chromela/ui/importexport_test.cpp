// Import, new, effect-picture export and output settings through the
// commands, with scripted file dialogs, message boxes and dialogs.

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/imagefiledialog.h"
#include "chromela/ui/qtuiservices.h"
#include "chromela/ui/statusbar.h"
#include "dialogtest.h"
#include "imagelib/core/pximage.h"
#include "support/dngfixture.h"
#include "support/runcommand.h"
#include "support/samergb.h"
#include "support/testdata.h"
#include "uitest.h"

namespace {

// Positions in the open and the save list.
constexpr int kMng = 5;  // in both lists
constexpr int kGif = 2;  // in both lists
constexpr int kSaveBmp = 1, kSaveJpg = 3, kSavePng = 4, kSaveIco = 6, kSaveTif = 7, kSaveTga = 8, kSavePcx = 9,
              kSaveWbmp = 10, kSavePgx = 13, kSaveSka = 16, kSaveSvg = 17;
constexpr int kSaveJp2 = 11, kSaveJpc = 12, kSaveRas = 14, kSavePnm = 15;

const QString kImageSizeTitle = QStringLiteral("输入图像尺寸设置");
const QString kExportSetTitle = QStringLiteral("输出设置");

// A 24-bit picture whose every pixel differs from its neighbours.
std::unique_ptr<PxImage> Gradient(DWORD width, DWORD height) {
  auto p = std::make_unique<PxImage>(width, height, 24, 0);
  for (LONG y = 0; y < LONG(height); ++y)
    for (LONG x = 0; x < LONG(width); ++x)
      p->SetPixelColor(x, y, RGBQUAD{BYTE(x * 5), BYTE(y * 11), BYTE(x ^ y), 0});
  return p;
}

// Shows the dialog as the modal loop would.
void ShowDialog(QDialog& d) {
  d.show();
  d.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
}

// A dialog script: types into the edits in order, then presses OK.
std::function<int(QDialog&)> TypeAndOk(std::vector<std::pair<int, QString>> typed) {
  return [typed](QDialog& d) {
    ShowDialog(d);
    for (const auto& [id, text] : typed) Retype(Edit(&d, id), text);
    PressOk(static_cast<CDataDialog&>(d));
    if (d.isVisible()) d.reject();
    return d.result();
  };
}

class ImportExportTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Start();
    ASSERT_TRUE(dir.isValid());
  }

  CChromelaDoc& Doc() { return *app->GetDocument(); }
  QString Path(const QString& name) const { return dir.filePath(name); }

  QString Write(const QString& name, PxImage& picture, DWORD type) {
    const QString path = Path(name);
    EXPECT_TRUE(picture.Save(QFile::encodeName(path).constData(), type)) << picture.GetLastError();
    return path;
  }
  QString WriteBytes(const QString& name, const QByteArray& bytes) {
    QFile f(Path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }

  void Choose(const QString& path, int filterIndex = 0) { ui.fileAnswers.push_back(FileDialogResult{path, filterIndex}); }
  void Run(int id) {
    Frame().OnCommand(id);
    QCoreApplication::processEvents();
  }
  // Imports through the command; the input-size dialog runs the script, or is cancelled.
  void ImportThroughCommand(const QString& path, std::function<int(QDialog&)> sizeScript = {}) {
    Choose(path);
    if (sizeScript) ui.dialogScripts.push_back(sizeScript);
    Run(ID_IMPORT_IMAGE);
  }

  // Files in the folder, temporary ones included.
  QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

  static std::unique_ptr<PxImage> Read(const QString& path) {
    auto p = std::make_unique<PxImage>(QFile::encodeName(path).constData(), PX_TYPE_UNKNOWN);
    EXPECT_TRUE(p->IsValid()) << path << ": " << p->GetLastError();
    return p;
  }

  QTemporaryDir dir;
};

TEST_F(ImportExportTest, OpenAndSaveDialogsListTheFormatsAndStartOnAllTypes) {
  Run(ID_IMPORT_IMAGE);
  Run(ID_EXPORT_EFFECT);
  ASSERT_EQ(ui.fileRequests.size(), 2u);
  const FileDialogRequest& open = ui.fileRequests[0];
  const FileDialogRequest& save = ui.fileRequests[1];

  EXPECT_TRUE(open.open);
  EXPECT_EQ(open.title, QStringLiteral("打开图像文件..."));
  ASSERT_EQ(open.filters.size(), 19u);
  EXPECT_EQ(open.filters[0].first, QStringLiteral("所有支持的文件类型"));
  EXPECT_EQ(open.filters[kMng], std::make_pair(QStringLiteral("MNG files"), QStringLiteral("*.mng;*.jng;*.png")));
  EXPECT_EQ(open.filters.back().first, QStringLiteral("RAW files"));
  EXPECT_EQ(open.filterIndex, 0);
  EXPECT_EQ(open.defaultSuffix, QStringLiteral("bmp"));
  EXPECT_TRUE(open.fileMustExist);
  EXPECT_TRUE(open.overwritePrompt);
  EXPECT_TRUE(open.fileName.isEmpty());

  EXPECT_FALSE(save.open);
  EXPECT_EQ(save.title, QStringLiteral("保存图像文件..."));
  ASSERT_EQ(save.filters.size(), 18u);
  for (const auto& f : save.filters) {
    EXPECT_NE(f.first, QStringLiteral("WMF EMF files"));
    EXPECT_NE(f.first, QStringLiteral("RAW files"));
  }
  EXPECT_EQ(save.filters[kSaveSvg].first, QStringLiteral("SVG files"));
  EXPECT_EQ(save.filterIndex, 0);
  EXPECT_EQ(save.defaultSuffix, QStringLiteral("bmp"));
  EXPECT_FALSE(save.fileMustExist);
  EXPECT_TRUE(save.overwritePrompt);

  // Both cancelled: nothing happened.
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(Doc().GetSourceImage(), nullptr);
}

TEST_F(ImportExportTest, ThePreselectedTypeGivesTheStartFilterAndTheSuffix) {
  struct Case {
    std::optional<int> type;  // nothing: no type asked for
    bool open;
    int filterIndex;
    const char* suffix;
    int chosenIndex;
    int chosenType;
  } cases[] = {
      {std::nullopt, true, 1, "bmp", 3, 0},
      {0, false, 1, "bmp", 3, 3},
      {3, false, 3, "jpg", 4, 4},
      {9, false, 10, "wbm", 1, 1},
      {20, false, 17, "svg", 17, 20},
      {20, true, 0, "svg", 2, -1},   // SVG cannot be opened: the first filter
      {16, false, 0, "", 2, 2},      // a type the table does not hold
      {17, true, 5, "mng", 5, -1},   // the open dialog's filter is not read
  };
  for (const Case& c : cases) {
    Choose(QStringLiteral("/tmp/x.any"), c.chosenIndex);
    QString path;
    int type = c.type.value_or(0);
    ASSERT_TRUE(ShowImageFileDialog(path, 0, 0, c.open, c.type ? &type : nullptr));
    const FileDialogRequest& r = ui.fileRequests.back();
    EXPECT_EQ(r.filterIndex, c.filterIndex) << c.type.value_or(-99);
    EXPECT_EQ(r.defaultSuffix, QString::fromUtf8(c.suffix)) << c.type.value_or(-99);
    EXPECT_EQ(path, QStringLiteral("/tmp/x.any"));
    if (c.type) {
      EXPECT_EQ(type, c.chosenType) << *c.type;
    }
  }
}

TEST_F(ImportExportTest, APngChosenUnderTheMngFilterIsReadAsPng) {
  auto picture = Gradient(40, 30);
  Choose(Write(QStringLiteral("shot.png"), *picture, PX_TYPE_PNG), kMng);
  QString presetWidth, presetHeight;
  ui.dialogScripts.push_back([&](QDialog& d) {
    presetWidth = Edit(&d, 1012)->text();
    presetHeight = Edit(&d, 1001)->text();
    return int(QDialog::Rejected);
  });
  Run(ID_IMPORT_IMAGE);

  ASSERT_NE(Doc().GetSourceImage(), nullptr);
  EXPECT_EQ(Doc().GetSourceImage()->GetType(), DWORD(PX_TYPE_PNG));
  EXPECT_TRUE(ui.messages.empty());
  // The input-size dialog started at the picture's size; cancelled, it keeps that size.
  EXPECT_EQ(ui.dialogTitles, std::vector<QString>{kImageSizeTitle});
  EXPECT_EQ(presetWidth, QStringLiteral("40"));
  EXPECT_EQ(presetHeight, QStringLiteral("30"));
  EXPECT_EQ(Doc().GetSourceImage()->GetWidth(), 40u);
  EXPECT_EQ(Doc().m_nOutWidth, 40);
  EXPECT_EQ(Doc().m_nOutHeight, 30);
  EXPECT_EQ(Doc().GetEffectImage().GetWidth(), 40u);
  // The status bar tells the picture's size and format.
  EXPECT_EQ(Frame().GetStatusBar()->GetPaneText(4), QStringLiteral("(40x30x24)"));
  EXPECT_EQ(Frame().GetStatusBar()->GetPaneText(3), QStringLiteral("PNG"));
}

TEST_F(ImportExportTest, TheChosenInputSizeResamplesTheSourceAndSetsTheOutputSize) {
  auto picture = Gradient(40, 30);
  ImportThroughCommand(Write(QStringLiteral("p.bmp"), *picture, PX_TYPE_BMP), TypeAndOk({{1012, "20"}}));
  const PxImage* source = Doc().GetSourceImage();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetWidth(), 20u);
  EXPECT_EQ(source->GetHeight(), 15u);
  EXPECT_EQ(Doc().GetEffectImage().GetWidth(), 20u);
  EXPECT_EQ(Doc().GetEffectImage().GetHeight(), 15u);
  EXPECT_EQ(Doc().m_nOutWidth, 20);
  EXPECT_EQ(Doc().m_nOutHeight, 15);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ImportExportTest, AFileThatCannotBeReadKeepsTheKitAndSaysWhy) {
  auto picture = Gradient(12, 10);
  ImportThroughCommand(Write(QStringLiteral("good.bmp"), *picture, PX_TYPE_BMP));
  const PxImage* kit = Doc().GetSourceImage();
  ASSERT_NE(kit, nullptr);
  Doc().m_AppendIndexes.push_back(AppendIndex{1, 1, 10, 0});

  const QString bad[] = {WriteBytes(QStringLiteral("bad.png"), QByteArray("\x89PNG\r\n\x1a\nnot really", 18)),
                         WriteBytes(QStringLiteral("bad.jpg"), QByteArray()), Path(QStringLiteral("gone.bmp"))};
  for (const QString& path : bad) {
    ui.messages.clear();
    ui.dialogTitles.clear();
    ImportThroughCommand(path);
    ASSERT_EQ(ui.messages.size(), 1u) << path;
    EXPECT_FALSE(ui.messages[0].text.trimmed().isEmpty()) << path;
    EXPECT_TRUE(ui.dialogTitles.empty()) << path;  // no size dialog
    EXPECT_EQ(Doc().GetSourceImage(), kit) << path;
    EXPECT_TRUE(Doc().GetEffectImage().IsValid()) << path;
    EXPECT_EQ(Doc().m_AppendIndexes.size(), 1u) << path;
  }
  EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("gone.bmp"))) << ui.messages[0].text;

  // A name without extension is not imported, and the message says why.
  ui.messages.clear();
  const QString bare = Write(QStringLiteral("noextension"), *picture, PX_TYPE_BMP);
  ImportThroughCommand(bare);
  EXPECT_EQ(ui.MessageTexts(), std::vector<QString>{"无法从文件名判断文件“" + bare + "”的类型!"});
  EXPECT_EQ(Doc().GetSourceImage(), kit);
}

// A picture named without extension, on the command line, dropped on the
// window or typed in the import dialog: the type cannot be told, so it is
// not imported, and a message names the file.
TEST_F(ImportExportTest, ANameWithoutExtensionIsRefusedWithAMessageNamingIt) {
  auto picture = Gradient(12, 10);
  const QString bare = Write(QStringLiteral("photo"), *picture, PX_TYPE_PNG);
  const QString dotted = Write(QStringLiteral("photo."), *picture, PX_TYPE_PNG);
  const auto message = [](const QString& path) { return "无法从文件名判断文件“" + path + "”的类型!"; };

  // On the command line, into an empty document.
  app.reset();
  FlushDeferredDeletes();
  app = std::make_unique<CChromelaApp>();
  Start({bare});
  EXPECT_EQ(ui.MessageTexts(), std::vector<QString>{message(bare)});
  EXPECT_EQ(Doc().GetSourceImage(), nullptr);
  EXPECT_FALSE(Doc().GetEffectImage().IsValid());
  EXPECT_TRUE(ui.dialogTitles.empty()) << "no size dialog";

  // Over a kit: the kit stays as it was.
  ImportThroughCommand(Write(QStringLiteral("kit.png"), *picture, PX_TYPE_PNG));
  const PxImage* kit = Doc().GetSourceImage();
  ASSERT_NE(kit, nullptr);
  Doc().m_AppendIndexes.push_back(AppendIndex{1, 1, 10, 0});
  const std::function<void(const QString&)> routes[] = {
      [&](const QString& path) { ImportThroughCommand(path); },
      [&](const QString& path) { app->OpenDocumentFile(path); },
  };
  for (const auto& route : routes) {
    for (const QString& path : {bare, dotted}) {
      ui.messages.clear();
      ui.dialogTitles.clear();
      route(path);
      EXPECT_EQ(ui.MessageTexts(), std::vector<QString>{message(path)});
      EXPECT_TRUE(ui.dialogTitles.empty()) << path;
      EXPECT_EQ(Doc().GetSourceImage(), kit) << path;
      EXPECT_EQ(Doc().GetSourceImage()->GetWidth(), 12u) << path;
      EXPECT_EQ(Doc().m_AppendIndexes.size(), 1u) << path;
    }
  }
}

TEST_F(ImportExportTest, SavingWithAllTypesChosenAsksForATypeAndShowsTheDialogAgain) {
  auto picture = Gradient(24, 16);
  ImportThroughCommand(Write(QStringLiteral("in.bmp"), *picture, PX_TYPE_BMP));
  const QString out = Path(QStringLiteral("out.png"));
  Choose(out, 0);
  Choose(out, 0);
  Choose(out, kSavePng);
  Run(ID_EXPORT_EFFECT);

  EXPECT_EQ(ui.MessageTexts(),
            std::vector<QString>(2, QStringLiteral("请选择要保存文件的类型!")));
  ASSERT_EQ(ui.fileRequests.size(), 4u);
  // Shown again with what was chosen.
  EXPECT_EQ(ui.fileRequests[2].fileName, out);
  EXPECT_EQ(ui.fileRequests[3].fileName, out);
  EXPECT_EQ(Read(out)->GetType(), DWORD(PX_TYPE_PNG));

  // Cancelled at the question's second showing: nothing written.
  ui.messages.clear();
  const QString other = Path(QStringLiteral("other.png"));
  Choose(other, 0);
  Run(ID_EXPORT_EFFECT);
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_FALSE(QFile::exists(other));
}

TEST_F(ImportExportTest, ThePictureIsWrittenInTheChosenTypeWhateverItsName) {
  auto picture = Gradient(24, 16);
  ImportThroughCommand(Write(QStringLiteral("in.bmp"), *picture, PX_TYPE_BMP));
  // The dialog appended ".bmp" to a typed name; the PNG filter decides the format.
  const QString out = Path(QStringLiteral("typed.bmp"));
  Choose(out, kSavePng);
  Run(ID_EXPORT_EFFECT);
  EXPECT_TRUE(ui.messages.empty());
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(8).startsWith("\x89PNG"));
}

TEST_F(ImportExportTest, AGifIsImportedAndTheEffectPictureExportedAsGif) {
  auto picture = Gradient(40, 20);
  const QString in = Write(QStringLiteral("in.gif"), *picture, PX_TYPE_GIF);
  for (int filter : {0, kGif}) {
    Choose(in, filter);
    Run(ID_IMPORT_IMAGE);
    EXPECT_TRUE(ui.messages.empty()) << filter;
    const PxImage* source = Doc().GetSourceImage();
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->GetWidth(), 40u);
    ASSERT_EQ(source->GetHeight(), 20u);
    ASSERT_TRUE(testsupport::SameRgbPixels(*picture, *source, 40, 20));
  }
  const QString out = Path(QStringLiteral("effect.gif"));
  Choose(out, kGif);
  Run(ID_EXPORT_EFFECT);
  EXPECT_TRUE(ui.messages.empty());
  auto back = Read(out);
  EXPECT_EQ(back->GetType(), DWORD(PX_TYPE_GIF));
  ASSERT_EQ(back->GetWidth(), 40u);
  const PxImage& effect = Doc().GetEffectImage();
  ASSERT_TRUE(testsupport::SameRgbPixels(effect, *back, 40, 20));
}

TEST_F(ImportExportTest, SvgIsRefusedForTheEffectPicture) {
  auto picture = Gradient(24, 16);
  ImportThroughCommand(Write(QStringLiteral("in.bmp"), *picture, PX_TYPE_BMP));
  const QStringList before = Files();
  Choose(Path(QStringLiteral("sheet.svg")), kSaveSvg);
  Run(ID_EXPORT_EFFECT);
  EXPECT_EQ(ui.MessageTexts(), std::vector<QString>{QStringLiteral("效果图生成暂不支持SVG格式!")});
  EXPECT_EQ(Files(), before);
}

TEST_F(ImportExportTest, AFormatThatRefusesThePictureFailsAndLeavesNoFile) {
  auto picture = Gradient(24, 16);
  ImportThroughCommand(Write(QStringLiteral("in.bmp"), *picture, PX_TYPE_BMP));
  const QString kept = WriteBytes(QStringLiteral("kept.ska"), QByteArray("old contents"));
  const QStringList before = Files();
  struct Case {
    const char* name;
    int filter;
  } cases[] = {{"out.wbmp", kSaveWbmp}, {"out.pgx", kSavePgx}, {"out.ska", kSaveSka}, {"kept.ska", kSaveSka}};
  for (const Case& c : cases) {
    ui.messages.clear();
    const QString path = Path(QString::fromUtf8(c.name));
    Choose(path, c.filter);
    Run(ID_EXPORT_EFFECT);
    // The file and the encoder's reason follow the fixed text.
    const std::vector<QString> texts = ui.MessageTexts();
    ASSERT_EQ(texts.size(), 1u) << c.name;
    const QStringList lines = texts[0].split(u'\n');
    ASSERT_EQ(lines.size(), 3) << texts[0];
    EXPECT_EQ(lines[0], QStringLiteral("输出错误!")) << c.name;
    EXPECT_EQ(lines[1], path) << c.name;
    EXPECT_FALSE(lines[2].isEmpty()) << c.name;
    EXPECT_EQ(Files(), before) << c.name;
  }
  QFile f(kept);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("old contents"));
}

// Mean absolute difference per channel of two pictures of one size.
double MeanDifference(const PxImage& a, const PxImage& b) {
  double sum = 0;
  for (LONG y = 0; y < LONG(a.GetHeight()); ++y)
    for (LONG x = 0; x < LONG(a.GetWidth()); ++x) {
      const RGBQUAD p = a.GetPixelColor(x, y), q = b.GetPixelColor(x, y);
      sum += std::abs(p.rgbRed - q.rgbRed) + std::abs(p.rgbGreen - q.rgbGreen) + std::abs(p.rgbBlue - q.rgbBlue);
    }
  return sum / (3.0 * a.GetWidth() * a.GetHeight());
}

TEST_F(ImportExportTest, TheJpeg2000FamilyIsImportedAndExported) {
  auto picture = Gradient(24, 16);
  // PGX holds grey only: written from a grey picture through the encoder.
  PxImage grey(24, 16, 8, 0);
  for (int i = 0; i < 256; ++i) grey.SetPaletteColor(BYTE(i), BYTE(i), BYTE(i), BYTE(i));
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 24; ++x) grey.SetPixelIndex(x, y, BYTE(x * 9 + y));
  BYTE* pgx = nullptr;
  int32_t pgxSize = 0;
  ASSERT_TRUE(grey.Encode(pgx, pgxSize, PX_TYPE_PGX)) << grey.GetLastError();
  const QString pgxPath = WriteBytes(QStringLiteral("in.pgx"), QByteArray(reinterpret_cast<const char*>(pgx), pgxSize));
  std::free(pgx);

  struct In {
    const char* name;
    DWORD type;
    const PxImage* expected;
    double tolerance;
  } inputs[] = {{"in.jp2", PX_TYPE_JP2, picture.get(), 2}, {"in.jpc", PX_TYPE_JPC, picture.get(), 2},
                {"in.pgx", PX_TYPE_PGX, &grey, 0},         {"in.ppm", PX_TYPE_PNM, picture.get(), 0},
                {"in.ras", PX_TYPE_RAS, picture.get(), 0}};
  for (const In& c : inputs) {
    const QString path = c.type == PX_TYPE_PGX ? pgxPath : Write(QString::fromUtf8(c.name), *picture, c.type);
    ui.messages.clear();
    ImportThroughCommand(path);
    EXPECT_TRUE(ui.messages.empty()) << c.name;
    const PxImage* source = Doc().GetSourceImage();
    ASSERT_NE(source, nullptr) << c.name;
    EXPECT_EQ(source->GetType(), c.type) << c.name;
    ASSERT_EQ(source->GetWidth(), 24u) << c.name;
    ASSERT_EQ(source->GetHeight(), 16u) << c.name;
    EXPECT_LE(MeanDifference(*source, *c.expected), c.tolerance) << c.name;
  }

  ImportThroughCommand(Write(QStringLiteral("kit.bmp"), *picture, PX_TYPE_BMP));
  const PxImage& effect = Doc().GetEffectImage();
  struct Out {
    const char* name;
    int filter;
    DWORD type;
    double tolerance;
  } outputs[] = {{"out.jp2", kSaveJp2, PX_TYPE_JP2, 2},
                 {"out.jpc", kSaveJpc, PX_TYPE_JPC, 2},
                 {"out.ras", kSaveRas, PX_TYPE_RAS, 0},
                 {"out.ppm", kSavePnm, PX_TYPE_PNM, 0}};
  for (const Out& c : outputs) {
    ui.messages.clear();
    const QString out = Path(QString::fromUtf8(c.name));
    Choose(out, c.filter);
    Run(ID_EXPORT_EFFECT);
    EXPECT_TRUE(ui.messages.empty()) << c.name;
    auto back = Read(out);
    ASSERT_TRUE(back->IsValid()) << c.name;
    EXPECT_EQ(back->GetType(), c.type) << c.name;
    ASSERT_EQ(back->GetWidth(), effect.GetWidth()) << c.name;
    ASSERT_EQ(back->GetHeight(), effect.GetHeight()) << c.name;
    EXPECT_LE(MeanDifference(*back, effect), c.tolerance) << c.name;
  }
}

// A picture of the given depth whose pixels differ from their neighbours.
std::unique_ptr<PxImage> Pattern(DWORD width, DWORD height, DWORD bpp) {
  if (bpp == 24) return Gradient(width, height);
  auto p = std::make_unique<PxImage>(width, height, bpp, 0);
  p->SetGrayPalette();
  const int colours = 1 << bpp;
  for (LONG y = 0; y < LONG(height); ++y)
    for (LONG x = 0; x < LONG(width); ++x) p->SetPixelIndex(x, y, BYTE((x * 3 + y) % colours));
  return p;
}

bool SameColours(const PxImage& a, const PxImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (LONG y = 0; y < LONG(a.GetHeight()); ++y)
    for (LONG x = 0; x < LONG(a.GetWidth()); ++x) {
      const RGBQUAD p = a.GetPixelColor(x, y, false), q = b.GetPixelColor(x, y, false);
      if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue) return false;
    }
  return true;
}

TEST_F(ImportExportTest, IconTgaPcxWbmpAndSkaFilesImportAndExport) {
  struct Case {
    const char* name;
    DWORD type;
    DWORD bpp;
    int filter;
  } cases[] = {
      {"kit.ico", PX_TYPE_ICO, 24, kSaveIco},  {"kit.cur", PX_TYPE_ICO, 24, 0},
      {"kit.tga", PX_TYPE_TGA, 24, kSaveTga},  {"kit.pcx", PX_TYPE_PCX, 24, kSavePcx},
      {"kit.wbmp", PX_TYPE_WBMP, 1, kSaveWbmp}, {"kit.ska", PX_TYPE_SKA, 8, kSaveSka},
  };
  for (const Case& c : cases) {
    ui.messages.clear();
    auto picture = Pattern(21, 13, c.bpp);
    ImportThroughCommand(Write(QString::fromUtf8(c.name), *picture, c.type));
    EXPECT_TRUE(ui.messages.empty()) << c.name;
    const PxImage* source = Doc().GetSourceImage();
    ASSERT_NE(source, nullptr) << c.name;
    EXPECT_EQ(source->GetType(), c.type) << c.name;
    EXPECT_TRUE(SameColours(*source, *picture)) << c.name;
    if (!c.filter) continue;

    // The imported picture goes out again in its own format.
    const QString out = Path(QStringLiteral("out-") + QString::fromUtf8(c.name));
    Choose(out, c.filter);
    Run(ID_EXPORT_EFFECT);
    EXPECT_TRUE(ui.messages.empty()) << c.name << " " << (ui.messages.empty() ? "" : ui.messages[0].text.toStdString());
    auto back = Read(out);
    EXPECT_EQ(back->GetType(), c.type) << c.name;
    EXPECT_TRUE(SameColours(*back, Doc().GetEffectImage())) << c.name;
  }
}


TEST_F(ImportExportTest, ExportingWithoutAPictureFails) {
  const QString out = Path(QStringLiteral("nothing.bmp"));
  Choose(out, kSaveBmp);
  Run(ID_EXPORT_EFFECT);
  EXPECT_EQ(ui.MessageTexts(), std::vector<QString>{QStringLiteral("输出错误!\n") + out + "\nnull image!!!"});
  EXPECT_FALSE(QFile::exists(out));
}

TEST_F(ImportExportTest, NewAsksWhetherToSaveThenImportsAndShowsTheOutputSettings) {
  int saves = 0;
  app->DocCommands().Target().OnCommand(ID_FILE_SAVE, [&] { ++saves; });
  auto picture = Gradient(30, 20);
  const QString path = Write(QStringLiteral("kit.bmp"), *picture, PX_TYPE_BMP);

  // Without a picture nothing is asked.
  Choose(path);
  Run(ID_FILE_NEW);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ui.dialogTitles, (std::vector<QString>{kImageSizeTitle, kExportSetTitle}));
  ASSERT_NE(Doc().GetSourceImage(), nullptr);

  struct Case {
    int answer;
    bool asksForFile;
    int saves;
  } cases[] = {{IDCANCEL, false, 0}, {IDNO, true, 0}, {IDYES, true, 1}};
  for (const Case& c : cases) {
    ui.messages.clear();
    ui.fileRequests.clear();
    ui.dialogTitles.clear();
    saves = 0;
    ui.messageAnswers.push_back(c.answer);
    Choose(path);
    Run(ID_FILE_NEW);
    ASSERT_EQ(ui.messages.size(), 1u) << c.answer;
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("当前已包含处理图像，是否保存?"));
    EXPECT_EQ(ui.messages[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(ui.messages[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(ui.messages[0].icon, MsgIcon::None);
    EXPECT_FALSE(ui.messages[0].owned);
    EXPECT_EQ(ui.fileRequests.size(), c.asksForFile ? 1u : 0u) << c.answer;
    EXPECT_EQ(saves, c.saves) << c.answer;
    if (c.asksForFile) {
      EXPECT_EQ(ui.dialogTitles, (std::vector<QString>{kImageSizeTitle, kExportSetTitle})) << c.answer;
    }
    ui.fileAnswers.clear();
  }

  // An import cancelled in its file dialog shows no output settings.
  ui.dialogTitles.clear();
  ui.messageAnswers.push_back(IDNO);
  Run(ID_FILE_NEW);
  EXPECT_TRUE(ui.dialogTitles.empty());
}

TEST_F(ImportExportTest, OutputSettingsTakeTheValuesBackOnlyAfterOk) {
  Doc().m_nOutWidth = 800;
  Doc().m_nOutHeight = 600;
  QString shownWidth;
  ui.dialogScripts.push_back([&](QDialog& d) {
    shownWidth = Edit(&d, 1001)->text();
    return TypeAndOk({{1001, "400"}})(d);
  });
  Run(ID_OUTPUT_SETTINGS);
  EXPECT_EQ(shownWidth, QStringLiteral("800"));
  EXPECT_EQ(Doc().m_nOutWidth, 400);
  EXPECT_EQ(Doc().m_nOutHeight, 300);
  EXPECT_EQ(Doc().m_nDpi, 72);

  // A number out of range is the framework's business; the dialog is then cancelled.
  ui.dialogScripts.push_back([](QDialog& d) {
    ShowDialog(d);
    Retype(Edit(&d, 1002), QStringLiteral("70000"));
    EXPECT_FALSE(PressOk(static_cast<CDataDialog&>(d)));
    d.reject();
    return d.result();
  });
  Run(ID_OUTPUT_SETTINGS);
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(Doc().m_nOutWidth, 400);
  EXPECT_EQ(Doc().m_nOutHeight, 300);
}

TEST_F(ImportExportTest, ExportAndOutputSettingsWaitWhileAnOperationRuns) {
  Doc().ResetDocument();
  Doc().m_pSourceImage = std::make_unique<PxImage>(2400, 2400, 24, 0);
  Doc().GetEffectImage().Copy(*Doc().m_pSourceImage);
  ASSERT_TRUE(Doc().StartOperation(ID_BLUR));
  Frame().OnCommand(ID_EXPORT_EFFECT);
  Frame().OnCommand(ID_OUTPUT_SETTINGS);
  const bool stillBusy = Doc().IsBusy();
  Doc().ResetDocument();
  if (!stillBusy) GTEST_SKIP() << "the operation ended before the commands ran";
  EXPECT_TRUE(ui.fileRequests.empty());
  EXPECT_TRUE(ui.dialogTitles.empty());
  EXPECT_EQ(ui.beeps, 2);
}

TEST_F(ImportExportTest, APictureNamedOnTheCommandLineIsImported) {
  auto picture = Gradient(18, 14);
  const QString path = Write(QStringLiteral("named.PNG"), *picture, PX_TYPE_PNG);
  app.reset();
  FlushDeferredDeletes();
  app = std::make_unique<CChromelaApp>();
  ui.dialogScripts.push_back(TypeAndOk({{1001, "28"}}));
  Start({path});
  ASSERT_NE(Doc().GetSourceImage(), nullptr);
  EXPECT_EQ(Doc().GetSourceImage()->GetType(), DWORD(PX_TYPE_PNG));
  EXPECT_EQ(Doc().GetSourceImage()->GetWidth(), 36u);
  EXPECT_EQ(Doc().m_nOutHeight, 28);
  EXPECT_TRUE(ui.fileRequests.empty());

  // Dropped or named again: the same import.
  app->OpenDocumentFile(Path(QStringLiteral("missing.bmp")));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(Doc().GetSourceImage()->GetWidth(), 36u);
}

// A real photograph through the whole way: imported, resized, exported in
// three formats and read back.
TEST_F(ImportExportTest, APhotographImportedResizedAndExportedReadsBack) {
  REQUIRE_TESTDATA(coffee, "skimage/coffee.png");
  ImportThroughCommand(QString::fromStdString(coffee), TypeAndOk({{1012, "300"}}));
  const PxImage* source = Doc().GetSourceImage();
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(source->GetWidth(), 300u);
  ASSERT_EQ(source->GetHeight(), 200u);
  const PxImage& effect = Doc().GetEffectImage();

  struct Case {
    const char* name;
    int filter;
    DWORD type;
    double tolerance;  // mean absolute difference per channel
  } cases[] = {{"coffee.bmp", kSaveBmp, PX_TYPE_BMP, 0}, {"coffee.png", kSavePng, PX_TYPE_PNG, 0},
               {"coffee.jpg", kSaveJpg, PX_TYPE_JPG, 6}, {"coffee.gif", kGif, PX_TYPE_GIF, 0}};
  for (const Case& c : cases) {
    const QString out = Path(QString::fromUtf8(c.name));
    Choose(out, c.filter);
    Run(ID_EXPORT_EFFECT);
    EXPECT_TRUE(ui.messages.empty()) << c.name;
    auto back = Read(out);
    ASSERT_TRUE(back->IsValid()) << c.name;
    EXPECT_EQ(back->GetType(), c.type) << c.name;
    ASSERT_EQ(back->GetWidth(), 300u) << c.name;
    ASSERT_EQ(back->GetHeight(), 200u) << c.name;
    double sum = 0;
    for (LONG y = 0; y < 200; ++y)
      for (LONG x = 0; x < 300; ++x) {
        const RGBQUAD a = effect.GetPixelColor(x, y), b = back->GetPixelColor(x, y);
        sum += std::abs(a.rgbRed - b.rgbRed) + std::abs(a.rgbGreen - b.rgbGreen) + std::abs(a.rgbBlue - b.rgbBlue);
      }
    EXPECT_LE(sum / (300.0 * 200 * 3), c.tolerance) << c.name;
  }
}

TEST_F(ImportExportTest, ATiffImportedAndExportedAsTiffReadsBack) {
  auto picture = Gradient(40, 30);
  picture->SetCodecOption(5, PX_TYPE_TIF);  // LZW: the import sees the pixels exactly
  ImportThroughCommand(Write(QStringLiteral("in.tif"), *picture, PX_TYPE_TIF));
  const PxImage* source = Doc().GetSourceImage();
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(source->IsValid());
  EXPECT_EQ(source->GetType(), DWORD{PX_TYPE_TIF});
  ASSERT_EQ(source->GetWidth(), 40u);
  ASSERT_EQ(source->GetHeight(), 30u);
  ASSERT_TRUE(testsupport::SameRgbPixels(*picture, *source, 40, 30));

  const QString out = Path(QStringLiteral("effect.tif"));
  Choose(out, kSaveTif);
  Run(ID_EXPORT_EFFECT);
  EXPECT_TRUE(ui.messages.empty());
  auto back = Read(out);
  ASSERT_TRUE(back->IsValid());
  EXPECT_EQ(back->GetType(), DWORD{PX_TYPE_TIF});
  const PxImage& effect = Doc().GetEffectImage();
  ASSERT_EQ(back->GetWidth(), effect.GetWidth());
  ASSERT_EQ(back->GetHeight(), effect.GetHeight());
  ASSERT_TRUE(testsupport::SameRgbPixels(effect, *back, LONG(effect.GetWidth()), LONG(effect.GetHeight())));
}

// MNG, JNG and camera raw files import by their extension; the effect
// picture exports as MNG and reads back.
TEST_F(ImportExportTest, MngJngAndCameraRawImportAndMngExports) {
  auto picture = Gradient(40, 30);
  const QString mng = Write(QStringLiteral("shot.mng"), *picture, PX_TYPE_MNG);
  const QString jng = Path(QStringLiteral("shot.jng"));
  testsupport::RunCommand("convert -size 36x20 gradient:red-blue '" + jng.toStdString() + "' 2>&1");
  testsupport::DngSpec spec;
  spec.orientation = ORIENTATION_RIGHTTOP;
  const std::vector<uint8_t> dngBytes = testsupport::WriteDng(spec);
  const QString dng = WriteBytes(QStringLiteral("shot.DNG"),
                                 QByteArray(reinterpret_cast<const char*>(dngBytes.data()), qsizetype(dngBytes.size())));
  const struct {
    QString path;
    DWORD type;
    DWORD width, height;
  } cases[] = {{mng, PX_TYPE_MNG, 40, 30}, {jng, PX_TYPE_MNG, 36, 20}, {dng, PX_TYPE_RAW, 24, 32}};
  for (const auto& c : cases) {
    ui.messages.clear();
    ImportThroughCommand(c.path);
    EXPECT_TRUE(ui.messages.empty()) << c.path.toStdString();
    const PxImage* source = Doc().GetSourceImage();
    ASSERT_NE(source, nullptr) << c.path.toStdString();
    EXPECT_EQ(source->GetType(), c.type) << c.path.toStdString();
    EXPECT_EQ(source->GetWidth(), c.width) << c.path.toStdString();
    EXPECT_EQ(source->GetHeight(), c.height) << c.path.toStdString();
  }

  const QString out = Path(QStringLiteral("out.mng"));
  Choose(out, kMng);
  Run(ID_EXPORT_EFFECT);
  EXPECT_TRUE(ui.messages.empty());
  auto back = Read(out);
  ASSERT_EQ(back->GetType(), DWORD(PX_TYPE_MNG));
  const PxImage& effect = Doc().GetEffectImage();
  ASSERT_EQ(back->GetWidth(), effect.GetWidth());
  ASSERT_EQ(back->GetHeight(), effect.GetHeight());
  for (LONG y = 0; y < LONG(effect.GetHeight()); ++y)
    for (LONG x = 0; x < LONG(effect.GetWidth()); ++x)
      ASSERT_EQ(PxImage::RGBQuadToColorRef(back->GetPixelColor(x, y, false)),
                PxImage::RGBQuadToColorRef(effect.GetPixelColor(x, y, false)))
          << x << "," << y;
}

// The program's own file dialog: Qt's, with the filters in its syntax, the
// chosen filter told back by position and the suffix appended.
TEST(QtImageFileDialog, ListsTheFiltersAndTellsTheChosenOneBack) {
  QTemporaryDir dir;
  FileDialogRequest request;
  request.open = false;
  request.title = QStringLiteral("保存图像文件...");
  request.filters = BuildImageFilter(false);
  request.filterIndex = 0;
  request.defaultSuffix = QStringLiteral("bmp");
  request.overwritePrompt = true;

  QStringList shownFilters;
  bool native = true;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    native = dlg->testOption(QFileDialog::DontUseNativeDialog) == false;
    shownFilters = dlg->nameFilters();
    dlg->setDirectory(dir.path());
    auto* types = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(types, nullptr);
    ASSERT_NE(name, nullptr);
    types->setCurrentIndex(kSavePng);
    name->setText(QStringLiteral("typed"));
    static_cast<QDialog*>(dlg)->accept();  // the file dialog's own accept, as its button runs it
  });
  QtUiServices services;
  const std::optional<FileDialogResult> result = services.FileDialog(nullptr, request);

  EXPECT_FALSE(native);
  ASSERT_EQ(shownFilters.size(), 18);
  EXPECT_TRUE(shownFilters[0].startsWith(QStringLiteral("所有支持的文件类型 (*.bmp *.gif *.jpg"))) << shownFilters[0];
  EXPECT_EQ(shownFilters[kMng], QStringLiteral("MNG files (*.mng *.jng *.png)"));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->filterIndex, kSavePng);
  EXPECT_EQ(result->path, dir.filePath(QStringLiteral("typed.bmp")));
}

}  // namespace
