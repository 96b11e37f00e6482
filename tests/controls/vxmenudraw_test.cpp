// Measuring, drawing and images of the owner-drawn menu, checked by pixel probes.

#include <QActionGroup>
#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QToolBar>

#include "controls/sysdraw.h"
#include "controltest.h"
#include "vxmenutest.h"

namespace {

constexpr QRgb kGrey = qRgb(192, 192, 192);
constexpr QRgb kBlue = qRgb(0, 0, 200);
constexpr COLORREF kBlueRef = RGB(0, 0, 200);

constexpr UINT kFace = 1, kTool = 2, kTool24 = 3;
// A command no test gives an image: the shared list keeps its images for the process.
constexpr UINT kNoImage = 9001;

int Height(const VxMenu& m, const VxMenuData* e) {
  VxMeasureItem mi{e, 0, 0};
  m.MeasureItem(&mi);
  return static_cast<int>(mi.itemHeight);
}

// The entry at index drawn alone into an image 160 pixels wide.
QImage DrawEntry(const VxMenu& m, int index, UINT state, bool radio = false) {
  const VxMenuData* e = m.Entry(index);
  QImage img(160, Height(m, e), QImage::Format_RGB32);
  img.fill(Qt::magenta);
  QPainter p(&img);
  VxDrawItem di;
  di.itemState = state;
  di.menu = &m;
  di.painter = &p;
  di.rect = img.rect();
  di.entry = const_cast<VxMenuData*>(e);
  di.radio = radio;
  m.DrawItem(&di);
  return img;
}

class VxMenuDrawTest : public VxMenuTest {
 protected:
  void SetUp() override {
    VxMenuTest::SetUp();
    // A blue square in a light grey frame: grey is see-through when masked.
    res.Bitmap(kFace, Bmp24(Strip(16, 15, {kBlue}, kGrey)));
    m.CreatePopupMenu();
  }
  COLORREF Sys(int c) const { return m.SysColour(c); }
  VxMenu m;
};

}  // namespace

// -------------------------------------------------------------- measuring

TEST_F(VxMenuDrawTest, MeasuredSizePerKindAndLook) {
  m.AppendMenu(MF_STRING, 0, QString());
  m.AppendMenu(MF_STRING, 10, "&Open\tCtrl+O");
  m.AppendMenu(MF_STRING, 11, "&Face", kFace);
  VxMenu* sub = m.AppendOwnerDrawPopup("&More");
  (void)sub;
  const QFontMetrics fm(VxMenu::MenuFont());
  const int bar = VxMenu::MenuBarHeight();
  struct Case {
    UINT mode;
    BOOL xp3D;
    int W, H;
    int gap;
  };
  const Case cases[] = {{1, TRUE, 16, 15, 7}, {1, FALSE, 16, 15, 4}, {0, TRUE, 16, 15, 4}, {1, TRUE, 24, 24, 7}};
  for (const Case& c : cases) {
    VxMenu::SetDrawMode(c.mode);
    VxMenu::SetXP3DImages(c.xp3D);
    m.SetImageSize(c.W, c.H);
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.W));
    VxMeasureItem sep{m.Entry(0), 99, 0};
    m.MeasureItem(&sep);
    EXPECT_EQ(sep.itemWidth, 0u);
    EXPECT_EQ(static_cast<int>(sep.itemHeight), std::max(bar / 2, (c.H + c.gap) / 2));
    for (int i = 1; i < 4; ++i) {
      VxMeasureItem mi{m.Entry(i), 0, 0};
      m.MeasureItem(&mi);
      const int text = fm.horizontalAdvance(m.Entry(i)->text);
      EXPECT_EQ(static_cast<int>(mi.itemWidth), c.mode == 1 ? c.W + c.gap + 8 + text : 2 * c.W + 1 + text);
      EXPECT_EQ(static_cast<int>(mi.itemHeight), std::max(bar, c.H + c.gap));
    }
  }
}

TEST_F(VxMenuDrawTest, QtLaysOutTheMeasuredItems) {
  VxMenu::SetDrawMode(1);
  m.SetImageSize(24, 24);  // taller than the menu bar
  m.AppendMenu(MF_STRING, kNoImage, "&Open");
  m.AppendMenu(MF_STRING, 0, QString());
  m.AppendMenu(MF_STRING, 11, "&Close");
  m.popup(QPoint(10, 10));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
  EXPECT_EQ(m.actionGeometry(m.actions()[0]).height(), Height(m, m.Entry(0)));
  EXPECT_EQ(m.actionGeometry(m.actions()[1]).height(), Height(m, m.Entry(1)));
  // The menu's own style measures; a plain menu beside it keeps the application's.
  QMenu plain;
  plain.addAction("&Open");
  EXPECT_NE(m.style(), QApplication::style());
  EXPECT_EQ(plain.style(), QApplication::style());
  plain.popup(QPoint(300, 10));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
  EXPECT_NE(plain.actionGeometry(plain.actions()[0]).height(), m.actionGeometry(m.actions()[0]).height());

  // The shown menu paints the tinted column of the XP look.
  const QImage shot = m.grab().toImage();
  const QRect r = m.actionGeometry(m.actions()[2]);
  EXPECT_EQ(PixelAt(shot, r.left() + 2, r.center().y()), Sys(COLOR_3DFACE));
  EXPECT_EQ(PixelAt(shot, r.left() + 40, r.top() + 1), Sys(COLOR_WINDOW));
  m.hide();
  plain.hide();
}

// ---------------------------------------------------------------- XP look

TEST_F(VxMenuDrawTest, XPItemStates) {
  VxMenu::SetDrawMode(1);
  m.AppendMenu(MF_STRING, kNoImage, "&Open");
  const int C = 16 + 7;
  const COLORREF S = Sys(COLOR_HIGHLIGHT), Sf = VxMenu::BlendTowardWhite(S, 0.7);

  QImage img = DrawEntry(m, 0, 0);
  EXPECT_EQ(PixelAt(img, 0, 0), Sys(COLOR_3DFACE));
  EXPECT_EQ(PixelAt(img, C - 1, img.height() / 2), Sys(COLOR_3DFACE));
  EXPECT_EQ(PixelAt(img, C, 1), Sys(COLOR_WINDOW));
  EXPECT_EQ(PixelAt(img, 159, 0), Sys(COLOR_WINDOW));

  img = DrawEntry(m, 0, ODS_SELECTED);
  EXPECT_EQ(PixelAt(img, 0, 0), S);
  EXPECT_EQ(PixelAt(img, 159, img.height() - 1), S);
  EXPECT_EQ(PixelAt(img, 2, 2), Sf);
  EXPECT_EQ(PixelAt(img, 150, 2), Sf);

  // A greyed item keeps no highlight.
  img = DrawEntry(m, 0, ODS_SELECTED | ODS_GRAYED);
  EXPECT_EQ(PixelAt(img, 0, 0), Sys(COLOR_3DFACE));
  EXPECT_EQ(PixelAt(img, C, 1), Sys(COLOR_WINDOW));
  EXPECT_EQ(PixelAt(img, 150, 2), Sys(COLOR_WINDOW));
}

TEST_F(VxMenuDrawTest, XPCheckBoxTickAndBullet) {
  VxMenu::SetDrawMode(1);
  m.AppendMenu(MF_STRING, kNoImage, "&Bold");
  const int C = 16 + 7;
  const COLORREF S = Sys(COLOR_HIGHLIGHT);
  for (bool radio : {false, true}) {
    const QImage img = DrawEntry(m, 0, ODS_CHECKED, radio);
    const int l = static_cast<int>((C - 16) / 2.0 + 0.5), t = static_cast<int>((img.height() - 16) / 2.0 + 0.5);
    SCOPED_TRACE(radio);
    EXPECT_EQ(PixelAt(img, l, t), S);
    EXPECT_EQ(PixelAt(img, l + 15, t + 15), S);
    EXPECT_EQ(PixelAt(img, l + 1, t + 1), VxMenu::BlendTowardWhite(S, 0.85));
    // The tick's last stroke stands right of the bullet.
    EXPECT_EQ(PixelAt(img, l + 11, t + 4) == Sys(COLOR_MENUTEXT), !radio);
    // Both cover the middle of the mark.
    EXPECT_EQ(PixelAt(img, l + 7, t + 8), Sys(COLOR_MENUTEXT));
  }
}

TEST_F(VxMenuDrawTest, SeparatorsInBothLooks) {
  m.AppendMenu(MF_STRING, 0, QString());
  VxMenu::SetDrawMode(1);
  QImage img = DrawEntry(m, 0, 0);
  const int C = 23, G = 7, mid = img.height() / 2;
  EXPECT_EQ(PixelAt(img, 2, mid), Sys(COLOR_3DFACE));  // the column goes on
  EXPECT_EQ(PixelAt(img, C + G + 2, mid), Sys(COLOR_3DSHADOW));
  EXPECT_EQ(PixelAt(img, C + G + 2, mid + 1), Sys(COLOR_3DHILIGHT));
  EXPECT_EQ(PixelAt(img, C + 2, mid), Sys(COLOR_WINDOW));

  VxMenu::SetDrawMode(0);
  img = DrawEntry(m, 0, 0);
  EXPECT_EQ(PixelAt(img, 0, img.height() / 2), Sys(COLOR_3DSHADOW));
  EXPECT_EQ(PixelAt(img, 159, img.height() / 2 + 1), Sys(COLOR_3DHILIGHT));
  EXPECT_EQ(PixelAt(img, 2, 0), Sys(COLOR_3DFACE));
}

// ----------------------------------------------------------- classic look

TEST_F(VxMenuDrawTest, ClassicHighlightLeavesTheImageFrame) {
  VxMenu::SetDrawMode(0);
  m.AppendMenu(MF_STRING, kNoImage, "&Open");
  m.AppendMenu(MF_STRING, 11, "&Face", kFace);
  const COLORREF B = Sys(COLOR_3DFACE), hi = Sys(COLOR_HIGHLIGHT);
  QImage img = DrawEntry(m, 0, ODS_SELECTED);
  EXPECT_EQ(PixelAt(img, 1, 2), hi);
  img = DrawEntry(m, 1, ODS_SELECTED);
  EXPECT_EQ(PixelAt(img, 16 + 5, 2), hi);
  EXPECT_NE(PixelAt(img, 16 + 4, 2), hi);
  // The image stands raised in its box.
  const int dy = (img.height() - 4 - 15) / 2;
  EXPECT_EQ(PixelAt(img, 0, dy), Sys(COLOR_3DHILIGHT));
  EXPECT_EQ(PixelAt(img, 16 + 3, dy + 15 + 3), Sys(COLOR_3DSHADOW));
  EXPECT_EQ(PixelAt(img, 2 + 5, dy + 2 + 5), kBlueRef);
  // A greyed item keeps its highlight in the classic look.
  img = DrawEntry(m, 0, ODS_SELECTED | ODS_GRAYED);
  EXPECT_EQ(PixelAt(img, 1, 2), hi);
  // Checked: sunken and lighter.
  img = DrawEntry(m, 1, ODS_CHECKED);
  EXPECT_EQ(PixelAt(img, 0, dy), Sys(COLOR_3DSHADOW));
  EXPECT_EQ(PixelAt(img, 1, dy + 1), VxMenu::BlendTowardWhite(B, 0.6));
}

TEST_F(VxMenuDrawTest, DisabledImageIsEmbossed) {
  m.SetMaskColour(RGB(192, 192, 192));
  m.AppendMenu(MF_STRING, 11, "&Face", kFace);
  for (UINT mode : {0u, 1u}) {
    for (bool mono : {false, true}) {
      VxMenu::SetDrawMode(mode);
      mono ? m.SetMonoDisabled() : m.ClearMonoDisabled();
      const QImage img = DrawEntry(m, 0, ODS_GRAYED);
      SCOPED_TRACE(std::to_string(mode) + (mono ? " mono" : ""));
      QPoint at;
      COLORREF back;
      if (mode == 0) {
        at = QPoint(2, (img.height() - 4 - 15) / 2 + 2);
        back = Sys(COLOR_3DFACE);
      } else {
        at = QPoint(static_cast<int>((23 - 16) / 2.0 + 0.5), static_cast<int>((img.height() - 15) / 2.0 + 0.5));
        back = Sys(COLOR_3DFACE);
      }
      // The ink (the blue square inside a one-pixel frame) in the shadow,
      // its highlight copy one pixel down-right, the frame on the background.
      EXPECT_EQ(PixelAt(img, at.x(), at.y()), back);
      EXPECT_EQ(PixelAt(img, at.x() + 1, at.y() + 1), Sys(COLOR_3DSHADOW));
      EXPECT_EQ(PixelAt(img, at.x() + 7, at.y() + 7), Sys(COLOR_3DSHADOW));
      EXPECT_EQ(PixelAt(img, at.x() + 15, at.y() + 14), Sys(COLOR_3DHILIGHT));
      EXPECT_NE(PixelAt(img, at.x() + 7, at.y() + 7), kBlueRef);
    }
  }
}

// ------------------------------------------------------------------ images

TEST_F(VxMenuDrawTest, SixteenColourBitmapsFollowTheButtonFace) {
  res.Bitmap(20, Bmp16(Strip(16, 15, {qRgb(0, 0, 255)}, kGrey)));
  VxMenu::SetDrawMode(0);  // no variants
  struct Case {
    UINT id;
    bool mask;
    bool frameSeeThrough;
  };
  const Case cases[] = {{20, false, true}, {kFace, false, false}, {kFace, true, true}};
  const QRgb inks[] = {qRgb(0, 0, 255), kBlue, kBlue};
  int k = 0;
  for (const Case& c : cases) {
    VxMenu menu;
    if (c.mask) menu.SetMaskColour(RGB(192, 192, 192));
    VxImageList list(16, 15);
    ASSERT_TRUE(menu.AddResourceBitmap(list, c.id));
    ASSERT_EQ(list.Count(), 1);
    const QImage icon = list.Icon(0);
    SCOPED_TRACE(std::to_string(c.id) + (c.mask ? " masked" : ""));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)) == 0, c.frameSeeThrough);
    EXPECT_EQ(icon.pixel(5, 5) & 0xFFFFFF, inks[k++] & 0xFFFFFF);
  }
  EXPECT_EQ(VxMenu::LoadMappedBitmap(kFace).isNull(), true);  // 24 bits: not mapped
  EXPECT_FALSE(VxMenu::LoadMappedBitmap(20).isNull());
  VxImageList list(16, 15);
  EXPECT_FALSE(m.AddResourceBitmap(list, 999));
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(VxMenuDrawTest, BitmapColourCounts) {
  struct Case {
    WORD bits;
    DWORD used;
    WORD count;
  };
  const Case cases[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {8, 16, 16}, {24, 0, 0}, {32, 0, 0}};
  for (const Case& c : cases) {
    BITMAPINFOHEADER h{};
    h.biBitCount = c.bits;
    h.biClrUsed = c.used;
    EXPECT_EQ(VxMenu::BitmapColourCount(h), c.count) << c.bits << " " << c.used;
  }
}

TEST_F(VxMenuDrawTest, FadedAndShadowVariants) {
  m.SetMaskColour(RGB(192, 192, 192));
  struct Case {
    WindowsVersion version;
    std::optional<QString> theme;
    bool xpTheme;
  };
  const Case cases[] = {{VersionWinXP, std::nullopt, true}, {VersionWinXP, QString("Windows Classic.theme"), false}};
  for (const Case& c : cases) {
    VxMenuDesktop d;
    d.version = c.version;
    d.ThemeFile = [t = c.theme] { return t; };
    SetVxMenuDesktop(d);
    VxMenu::SetDrawMode(1);
    VxImageList list(16, 15);
    ASSERT_TRUE(m.AddResourceBitmap(list, kFace));
    ASSERT_EQ(list.Count(), 3);
    const QImage faded = list.Icon(1), shadow = list.Icon(2);
    const COLORREF shade = c.xpTheme ? Sys(COLOR_3DSHADOW) : VxMenu::BlendTowardWhite(Sys(COLOR_3DSHADOW), 0.49);
    EXPECT_EQ(PixelAt(faded, 5, 5), VxMenu::BlendTowardWhite(kBlueRef, 0.3));
    EXPECT_EQ(PixelAt(shadow, 5, 5), shade);
    EXPECT_EQ(qAlpha(faded.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(shadow.pixel(0, 0)), 0);
  }
  // Without 3-D images nothing is added.
  VxMenu::SetXP3DImages(FALSE);
  VxImageList list(16, 15);
  ASSERT_TRUE(m.AddResourceBitmap(list, kFace));
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(VxMenuDrawTest, SharedImagesAreReplacedPerCommand) {
  VxMenu::SetDrawMode(1);
  m.SetMaskColour(RGB(192, 192, 192));
  res.Bitmap(21, Bmp24(Strip(16, 15, {qRgb(200, 0, 0)}, kGrey)));
  VxImageList a(16, 15), b(16, 15);
  ASSERT_TRUE(m.AddResourceBitmap(a, kFace));
  ASSERT_TRUE(m.AddResourceBitmap(b, 21));
  const UINT command = 7001;
  const int first = m.AddSharedImage(a, 0, command);
  ASSERT_GE(first, 0);
  EXPECT_EQ(VxMenu::FindSharedImage(command), first);
  EXPECT_TRUE(VxMenu::HasSharedVariants(first));
  const int count = VxMenu::SharedImages()->Count();
  EXPECT_EQ(m.AddSharedImage(b, 0, command), first);
  EXPECT_EQ(VxMenu::SharedImages()->Count(), count);
  EXPECT_EQ(PixelAt(VxMenu::SharedImages()->Icon(first), 5, 5), RGB(200, 0, 0));
  EXPECT_EQ(PixelAt(VxMenu::SharedImages()->Icon(first + 1), 5, 5), VxMenu::BlendTowardWhite(RGB(200, 0, 0), 0.3));
  EXPECT_EQ(m.AddSharedImage(b, 9, 7002), -1);
  EXPECT_EQ(VxMenu::FindSharedImage(7002), -1);
  EXPECT_FALSE(VxMenu::HasSharedVariants(VxMenu::SharedImages()->Count() - 1));
}

TEST_F(VxMenuDrawTest, XPDrawsVariantsOfSharedImages) {
  VxMenu::SetDrawMode(1);
  m.SetMaskColour(RGB(192, 192, 192));
  m.AppendMenu(MF_STRING, 7100, "&Face", kFace);
  ASSERT_GE(m.Entry(0)->sharedIndex, 0);
  const int dx = 4;
  QImage img = DrawEntry(m, 0, 0);
  const int dy = static_cast<int>((img.height() - 15) / 2.0 + 0.5);
  // Not selected: the faded image in place.
  EXPECT_EQ(PixelAt(img, dx + 7, dy + 7), VxMenu::BlendTowardWhite(kBlueRef, 0.3));
  // Selected: the shadow one pixel down-right, the image one pixel up-left.
  img = DrawEntry(m, 0, ODS_SELECTED);
  EXPECT_EQ(PixelAt(img, dx + 6, dy + 6), kBlueRef);
  EXPECT_EQ(PixelAt(img, dx + 14, dy + 13), Sys(COLOR_3DSHADOW));
}

TEST_F(VxMenuDrawTest, CheckBitmapsStandForTheMark) {
  VxMenu::SetDrawMode(0);
  res.Bitmap(30, Bmp24(Strip(16, 15, {qRgb(0, 150, 0)}, kGrey)));
  res.Bitmap(31, Bmp24(Strip(16, 15, {qRgb(150, 0, 0)}, kGrey)));
  m.SetMaskColour(RGB(192, 192, 192));
  m.AppendMenu(MF_STRING, kNoImage, "&Bold");
  m.SetCheckBitmaps(30, 31);
  QImage img = DrawEntry(m, 0, ODS_CHECKED);
  const int dy = (img.height() - 4 - 15) / 2;
  EXPECT_EQ(PixelAt(img, 2 + 7, dy + 2 + 7), RGB(0, 150, 0));
  img = DrawEntry(m, 0, ODS_CHECKED | ODS_SELECTED);
  EXPECT_EQ(PixelAt(img, 2 + 7, dy + 2 + 7), RGB(150, 0, 0));
  // Ids set but the bitmaps missing: an empty box, no drawn mark.
  VxMenu other;
  other.CreatePopupMenu();
  other.AppendMenu(MF_STRING, kNoImage, "&Bold");
  other.SetCheckBitmaps(98, 99);
  img = DrawEntry(other, 0, ODS_CHECKED);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < 16 + 4; ++x) ASSERT_EQ(PixelAt(img, x, y), Sys(COLOR_3DFACE)) << x << "," << y;
}

TEST_F(VxMenuDrawTest, ToolbarImagesGoToTheirCommands) {
  // Button 10 at position 0 takes image 0; button 11 after a separator takes image 1.
  res.Toolbar(kTool, ToolbarBlob(16, 15, {10, 0, 11, 12}));
  res.Bitmap(kTool, Bmp24(Strip(16, 15, {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200)}, kGrey)));
  VxMenu::SetDrawMode(0);
  m.SetMaskColour(RGB(192, 192, 192));
  VxMenu* sub = m.AppendOwnerDrawPopup("&Sub");
  sub->AppendMenu(MF_STRING, 10, "&Red");
  m.AppendMenu(MF_STRING, 11, "&Green");
  ASSERT_TRUE(m.AddToolbarImages(kTool));
  const VxImageList* shared = VxMenu::SharedImages();
  ASSERT_NE(shared, nullptr);
  ASSERT_GE(sub->Entry(0)->sharedIndex, 0);
  ASSERT_GE(m.Entry(1)->sharedIndex, 0);
  EXPECT_EQ(PixelAt(shared->Icon(sub->Entry(0)->sharedIndex), 5, 5), RGB(200, 0, 0));
  EXPECT_EQ(PixelAt(shared->Icon(m.Entry(1)->sharedIndex), 5, 5), RGB(0, 200, 0));
  int index = -5;
  EXPECT_TRUE(m.FindToolbarImage(12, kTool, index));
  EXPECT_EQ(index, 2);
  index = -5;
  EXPECT_TRUE(m.FindToolbarImage(10, kTool, index));
  EXPECT_EQ(index, -5);  // image 0 is not written
  EXPECT_FALSE(m.FindToolbarImage(13, kTool, index));

  // A larger toolbar makes the menu's images larger for good.
  res.Toolbar(kTool24, ToolbarBlob(24, 24, {11}));
  res.Bitmap(kTool24, Bmp24(Strip(24, 24, {qRgb(0, 0, 200)}, kGrey)));
  const UINT ids[] = {kTool24, 999, kTool};
  EXPECT_FALSE(m.AddToolbarImages(ids, 3));
  EXPECT_EQ(m.ImageSize(), QSize(24, 24));
  EXPECT_TRUE(m.AddToolbarImages(kTool));
  EXPECT_EQ(m.ImageSize(), QSize(24, 24));
  // Damaged toolbars are refused.
  res.Toolbar(40, ToolbarBlob(16, 15, {10, 11}).left(10));
  res.Bitmap(40, Bmp24(Strip(16, 15, {kBlue}, kGrey)));
  EXPECT_FALSE(m.AddToolbarImages(40));
  QByteArray v2 = ToolbarBlob(16, 15, {10});
  v2[0] = 2;
  res.Toolbar(41, v2);
  res.Bitmap(41, Bmp24(Strip(16, 15, {kBlue}, kGrey)));
  EXPECT_FALSE(m.AddToolbarImages(41));
}

TEST_F(VxMenuDrawTest, ImagesFromAToolBarWidget) {
  VxMenu::SetDrawMode(0);
  res.Bitmap(kTool, Bmp24(Strip(16, 15, {qRgb(200, 0, 0), qRgb(0, 200, 0)}, kGrey)));
  m.SetMaskColour(RGB(192, 192, 192));
  m.AppendMenu(MF_STRING, 10, "&Red");
  m.AppendMenu(MF_STRING, 11, "&Green");
  QToolBar bar;
  bar.addAction("r")->setData(10);
  bar.addSeparator();
  bar.addAction("g")->setData(11);
  bar.addAction("x")->setData(55);  // not in the menu
  m.AddImagesFromToolBar(&bar, kTool);
  EXPECT_EQ(m.Entry(1)->imageSource, static_cast<int>(kTool));
  EXPECT_EQ(m.Entry(1)->imageIndex, 1);
  const QImage img = DrawEntry(m, 1, 0);
  const int dy = (img.height() - 4 - 15) / 2;
  EXPECT_EQ(PixelAt(img, 2 + 7, dy + 2 + 7), RGB(0, 200, 0));
}

TEST_F(VxMenuDrawTest, SwatchBitmaps) {
  VxMenu::SetDrawMode(0);
  const QSize image(16, 15);
  QImage full = m.MakeSwatchBitmap(image, image, RGB(10, 20, 30), RGB(200, 0, 0), -1);
  EXPECT_EQ(PixelAt(full, 0, 0), RGB(200, 0, 0));
  EXPECT_EQ(PixelAt(full, 15, 14), RGB(200, 0, 0));
  EXPECT_EQ(PixelAt(full, 7, 7), RGB(10, 20, 30));
  QImage small = m.MakeSwatchBitmap(QSize(8, 8), image, RGB(10, 20, 30), RGB(200, 0, 0), -1);
  EXPECT_EQ(PixelAt(small, 0, 0), Sys(COLOR_3DFACE));
  EXPECT_EQ(PixelAt(small, 4, 3), RGB(200, 0, 0));
  EXPECT_EQ(PixelAt(small, 6, 6), RGB(10, 20, 30));
  // The colour form gives the item the swatch.
  m.AppendMenu(MF_STRING, 10, "&Red");
  ASSERT_TRUE(m.ModifyOwnerDrawItem(QString(), 10, RGB(250, 0, 0), RGB(0, 0, 0), -1, nullptr));
  ASSERT_GE(m.Entry(0)->sharedIndex, 0);
  EXPECT_EQ(PixelAt(VxMenu::SharedImages()->Icon(m.Entry(0)->sharedIndex), 5, 5), RGB(250, 0, 0));
}

TEST_F(VxMenuDrawTest, AppendWithImageListCopiesTheImage) {
  VxMenu::SetDrawMode(1);
  VxImageList list(16, 15);
  list.Add(Strip(16, 15, {kBlue, qRgb(0, 200, 0)}, kGrey), RGB(192, 192, 192));
  ASSERT_TRUE(m.AppendMenu(MF_STRING, 10, "&Green", &list, 1));
  const VxMenuData* e = m.Entry(0);
  EXPECT_EQ(e->imageSource, 0);
  EXPECT_EQ(e->imageIndex, 0);
  ASSERT_TRUE(e->images);
  EXPECT_EQ(e->images->Count(), 3);  // the image and its two variants
  EXPECT_EQ(PixelAt(e->images->Icon(0), 5, 5), RGB(0, 200, 0));
  // Without a list, or with a bad index, no image.
  ASSERT_TRUE(m.AppendMenu(MF_STRING, 11, "&None", &list, 7));
  EXPECT_EQ(m.Entry(1)->imageSource, -1);
  EXPECT_FALSE(m.Entry(1)->images);
}

namespace {

// Columns of the image holding something other than the background.
std::pair<int, int> InkColumns(const QImage& img, COLORREF background, int from) {
  int first = -1, last = -1;
  for (int x = from; x < img.width(); ++x)
    for (int y = 1; y < img.height() - 1; ++y)
      if (PixelAt(img, x, y) != background) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

}  // namespace

TEST_F(VxMenuDrawTest, ColumnTextAndAcceleratorPlaces) {
  VxMenu::SetDrawMode(1);
  // Commands of their own: images in the shared list stay for the process.
  m.AppendMenu(MF_STRING, 9101, "Wide\tCtrl+W");
  m.AppendMenu(MF_STRING, 9102, "Wide\tShift+Q\tCtrl+W");
  m.AppendMenu(MF_STRING, 9103, "Wide");
  for (BOOL xp3D : {TRUE, FALSE}) {
    VxMenu::SetXP3DImages(xp3D);
    const int C = xp3D ? 23 : 20;
    SCOPED_TRACE(C);
    const QImage img = DrawEntry(m, 0, 0);
    EXPECT_EQ(PixelAt(img, C - 1, 1), Sys(COLOR_3DFACE));
    EXPECT_EQ(PixelAt(img, C, 1), Sys(COLOR_WINDOW));
    // The label starts C + 8 in, the accelerator ends W short of the right edge.
    const auto [first, last] = InkColumns(img, Sys(COLOR_WINDOW), C);
    EXPECT_GE(first, C + 8);
    EXPECT_LE(first, C + 8 + 2);
    EXPECT_LT(last, 160 - 16);
    EXPECT_GE(last, 160 - 16 - 3);
    // With two tabs the text between them is left out.
    EXPECT_EQ(DrawEntry(m, 1, 0), img);
    // Without a tab there is no accelerator.
    EXPECT_LT(InkColumns(DrawEntry(m, 2, 0), Sys(COLOR_WINDOW), C).second, 100);
  }
}
