#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "controls/picbutton.h"
#include "controls/sysdraw.h"
#include "controltest.h"

namespace {

constexpr COLORREF kSwatch = RGB(10, 200, 30);

void SendMove(QWidget* w, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton) {
  QMouseEvent e(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton, buttons,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Counts how often the button paints its border.
class CountingButton : public CPicButton {
 public:
  using CPicButton::CPicButton;
  int borders = 0;

 protected:
  DWORD DrawBorder(QPainter& p, const QRect& item) override {
    ++borders;
    return CPicButton::DrawBorder(p, item);
  }
};

class PicButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bar = std::make_unique<QWidget>();
    bar->resize(200, 60);
    button = new CountingButton(bar.get());
    button->setObjectName("button1008");
    button->setGeometry(10, 10, 40, 24);
    other = new QWidget(bar.get());
    other->setGeometry(100, 10, 40, 24);
    other->setFocusPolicy(Qt::StrongFocus);
    bar->show();
    bar->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bar.get()));
    other->setFocus();  // the button starts without the focus
  }

  // The colour button of the tool property bar: entries 0, 2 and 4.
  void MakeSwatch(COLORREF c) {
    for (BYTE i : {0, 2, 4}) ASSERT_EQ(button->SetColor(i, c), CPicButton::ResultOk);
  }

  COLORREF Sys(SysColour c) const { return ToColorref(SysColor(button, c)); }

  ScriptedServices services;
  std::unique_ptr<QWidget> bar;
  CountingButton* button = nullptr;
  QWidget* other = nullptr;
};

}  // namespace

TEST_F(PicButtonTest, FlatSwatchInEveryStateWithHoverAndPressedEdges) {
  MakeSwatch(kSwatch);
  const int w = button->width(), h = button->height();

  QImage img = Render(button);
  EXPECT_EQ(PixelAt(img, w / 2, h / 2), kSwatch);
  EXPECT_EQ(PixelAt(img, 0, 0), kSwatch);  // no edge
  EXPECT_EQ(PixelAt(img, w - 1, h - 1), kSwatch);

  SendMove(button, QPoint(5, 5));
  ASSERT_TRUE(button->IsHovering());
  img = Render(button);
  EXPECT_EQ(PixelAt(img, w / 2, h / 2), kSwatch);
  EXPECT_EQ(PixelAt(img, 0, 0), Sys(SysColour::BtnHilight));
  EXPECT_EQ(PixelAt(img, w - 1, h - 1), Sys(SysColour::BtnShadow));

  button->setDown(true);
  img = Render(button);
  EXPECT_EQ(PixelAt(img, w / 2, h / 2), kSwatch);
  EXPECT_EQ(PixelAt(img, 0, 0), Sys(SysColour::BtnShadow));
  EXPECT_EQ(PixelAt(img, w - 1, h - 1), Sys(SysColour::BtnHilight));
  button->setDown(false);

  // Focus changes nothing on a flat button: no focus rectangle, entry 4 is the swatch.
  button->setFocus();
  SendMove(button, QPoint(w + 20, 5));
  EXPECT_FALSE(button->IsHovering());
  img = Render(button);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) ASSERT_EQ(PixelAt(img, x, y), kSwatch) << x << "," << y;
}

TEST_F(PicButtonTest, HoverRepaintsOnceAndLeavingEndsIt) {
  button->borders = 0;
  SendMove(button, QPoint(5, 5));
  SendMove(button, QPoint(6, 6));
  SendMove(button, QPoint(7, 5));
  EXPECT_EQ(button->borders, 1);
  EXPECT_TRUE(button->IsHovering());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(button, &leave);
  EXPECT_FALSE(button->IsHovering());
  EXPECT_EQ(button->borders, 2);
}

TEST_F(PicButtonTest, DragFromElsewhereDoesNotStartTheHover) {
  SendMove(button, QPoint(5, 5), Qt::LeftButton);
  EXPECT_FALSE(button->IsHovering());
  // Disabling ends a hover.
  SendMove(button, QPoint(5, 5));
  ASSERT_TRUE(button->IsHovering());
  button->setEnabled(false);
  EXPECT_FALSE(button->IsHovering());
}

TEST_F(PicButtonTest, BorderCanBeHiddenAndStandardLookHasFourLines) {
  MakeSwatch(kSwatch);
  button->SetBorderShown(false);
  SendMove(button, QPoint(5, 5));
  EXPECT_EQ(PixelAt(Render(button), 0, 0), kSwatch);

  button->SetFlatLook(false);
  const int w = button->width(), h = button->height();
  QImage img = Render(button);
  EXPECT_EQ(PixelAt(img, 0, 0), Sys(SysColour::BtnHilight));
  EXPECT_EQ(PixelAt(img, 1, 1), Sys(SysColour::Light3D));
  EXPECT_EQ(PixelAt(img, w - 1, h - 1), Sys(SysColour::DkShadow3D));
  EXPECT_EQ(PixelAt(img, w - 1, 0), Sys(SysColour::DkShadow3D));
  EXPECT_EQ(PixelAt(img, 0, h - 1), Sys(SysColour::DkShadow3D));
  EXPECT_EQ(PixelAt(img, w - 2, h - 2), Sys(SysColour::BtnShadow));
  EXPECT_EQ(PixelAt(img, w - 2, 1), Sys(SysColour::BtnShadow));
  EXPECT_EQ(PixelAt(img, w / 2, h / 2), kSwatch);

  button->setDown(true);
  img = Render(button);
  EXPECT_EQ(PixelAt(img, 0, 0), Sys(SysColour::BtnShadow));
  EXPECT_EQ(PixelAt(img, w - 1, h - 1), Sys(SysColour::BtnShadow));
  EXPECT_EQ(PixelAt(img, 1, 1), kSwatch);
}

TEST_F(PicButtonTest, StandardDefaultButtonHasABlackFrameAndFocusRectangle) {
  button->SetFlatLook(false);
  button->setDefault(true);
  EXPECT_TRUE(button->IsDefaultButton());
  const int w = button->width(), h = button->height();
  QImage img = Render(button);
  EXPECT_EQ(PixelAt(img, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(img, w - 1, h - 1), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(img, 1, 1), Sys(SysColour::BtnHilight));

  // Focused: a dotted rectangle three pixels inside the framed item.
  const COLORREF face = Sys(SysColour::BtnFace);
  EXPECT_EQ(PixelAt(img, 4, 4), face);
  button->setFocus();
  img = Render(button);
  EXPECT_EQ(PixelAt(img, 4, 4), face ^ 0xFFFFFFu);
  EXPECT_EQ(PixelAt(img, 5, 4), face);
  EXPECT_EQ(PixelAt(img, w / 2, h / 2), face);
}

TEST_F(PicButtonTest, CheckBoxTogglesAndLooksPressedWhileChecked) {
  button->setCheckable(true);
  button->SetLink("https://example.org/");
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(button->GetCheck());
  EXPECT_EQ(PixelAt(Render(button), 0, 0), Sys(SysColour::BtnShadow));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(button->GetCheck());
  EXPECT_TRUE(services.links.empty());  // the check box comes first
  button->SetCheck(true);
  EXPECT_TRUE(button->GetCheck());

  auto plain = std::make_unique<CPicButton>();
  plain->SetCheck(true);
  EXPECT_FALSE(plain->GetCheck());
}

TEST_F(PicButtonTest, ClickOpensTheLinkAndPlaysTheSounds) {
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  button->SetSoundForEvent("enter.wav", false, false, true);
  button->SetSoundForEvent("click", true, true, false);
  EXPECT_EQ(button->SetLink(QString(300, QChar('a'))), CPicButton::ResultOk);
  EXPECT_EQ(button->GetLink().size(), 259);
  button->SetLink("https://example.org/kit");

  SendMove(button, QPoint(5, 5));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);  // the parent still hears the click
  EXPECT_EQ(services.links, std::vector<QString>{"https://example.org/kit"});
  ASSERT_EQ(services.sounds.size(), 2u);
  EXPECT_EQ(services.sounds[0].name, "enter.wav");
  EXPECT_FALSE(services.sounds[0].resource);
  EXPECT_TRUE(services.sounds[0].async);
  EXPECT_EQ(services.sounds[1].name, "click");
  EXPECT_TRUE(services.sounds[1].resource);
  EXPECT_TRUE(button->hasFocus());

  // Cleared sound and link: a click does nothing more than click.
  button->SetSoundForEvent(QString(), false, true, false);
  button->SetLink(QString());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(services.links.size(), 1u);
  EXPECT_EQ(services.sounds.size(), 2u);
}

TEST_F(PicButtonTest, ColourTableSetters) {
  COLORREF c = 0;
  EXPECT_EQ(button->GetColor(2, &c), CPicButton::ResultOk);
  EXPECT_EQ(c, Sys(SysColour::BtnFace));
  EXPECT_EQ(button->GetColor(3, &c), CPicButton::ResultOk);
  EXPECT_EQ(c, Sys(SysColour::BtnText));

  EXPECT_EQ(button->SetColor(6, RGB(1, 2, 3)), CPicButton::ResultInvalidIndex);
  EXPECT_EQ(button->GetColor(6, &c), CPicButton::ResultInvalidIndex);

  ASSERT_EQ(button->SetColor(0, RGB(200, 10, 10)), CPicButton::ResultOk);
  EXPECT_EQ(button->ShiftColor(0, 100), CPicButton::ResultOk);
  button->GetColor(0, &c);
  EXPECT_EQ(c, RGB(255, 65, 65));
  EXPECT_EQ(button->ShiftColor(0, -300), CPicButton::ResultBadParam);
  EXPECT_EQ(button->ShiftColor(0, -100), CPicButton::ResultOk);
  button->GetColor(0, &c);
  EXPECT_EQ(c, RGB(190, 0, 0));
  EXPECT_EQ(button->ShiftColor(7, 1), CPicButton::ResultInvalidIndex);

  EXPECT_EQ(button->SetImagePlacement(4), CPicButton::ResultInvalidPlacement);
  EXPECT_EQ(button->SetPressOffset(2), CPicButton::ResultInvalidPressStyle);
  EXPECT_EQ(button->CaptureParentBackground(nullptr), CPicButton::ResultBadParam);

  // A system colour change starts the table again from the system colours.
  MakeSwatch(kSwatch);
  QPalette pal = button->palette();
  pal.setColor(QPalette::Button, QColor(1, 2, 3));
  button->setPalette(pal);
  button->GetColor(2, &c);
  EXPECT_EQ(c, RGB(1, 2, 3));
}

TEST_F(PicButtonTest, ImageHelpers) {
  EXPECT_EQ(CPicButton::DarkenColour(RGB(200, 100, 3), 0.25), RGB(150, 75, 2));
  EXPECT_EQ(CPicButton::DarkenColour(RGB(200, 100, 3), 0.0), RGB(200, 100, 3));
  EXPECT_EQ(CPicButton::DarkenColour(RGB(200, 100, 3), 1.5), RGB(200, 100, 3));

  QImage img(2, 1, QImage::Format_RGB32);
  img.setPixel(0, 0, qRgb(255, 0, 255));
  img.setPixel(1, 0, qRgb(100, 200, 50));
  const QImage gray = CPicButton::MakeGrayBitmap(img, RGB(255, 0, 255));
  EXPECT_EQ(gray.pixel(0, 0) & 0xFFFFFFu, 0xFF00FFu);
  const int g = static_cast<int>(100 * 0.299 + 200 * 0.587 + 50 * 0.114);
  EXPECT_EQ(gray.pixel(1, 0) & 0xFFFFFFu, static_cast<QRgb>(qRgb(g, g, g)) & 0xFFFFFFu);
  const QImage dark = CPicButton::MakeDarkBitmap(img, RGB(255, 0, 255));
  EXPECT_EQ(dark.pixel(1, 0) & 0xFFFFFFu, static_cast<QRgb>(qRgb(75, 150, 37)) & 0xFFFFFFu);
  const QImage masked = CPicButton::BuildMask(img, RGB(255, 0, 255));
  EXPECT_EQ(qAlpha(masked.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(masked.pixel(1, 0)), 255);
}

TEST_F(PicButtonTest, BitmapsAreSeeThroughAndSwapWithTheState) {
  MakeSwatch(kSwatch);
  // 8 x 8 red with a magenta (transparent) left half.
  QImage bmp(8, 8, QImage::Format_RGB32);
  bmp.fill(qRgb(255, 0, 0));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) bmp.setPixel(x, y, qRgb(255, 0, 255));
  ASSERT_EQ(button->SetBitmapPair(bmp, RGB(255, 0, 255), CPicButton::AutoGray), CPicButton::ResultOk);

  // Without a caption the picture is centred.
  const int x0 = (button->width() - 8) / 2, y0 = (button->height() - 8) / 2;
  const int gray = static_cast<int>(255 * 0.299);
  QImage img = Render(button);
  EXPECT_EQ(PixelAt(img, x0 + 1, y0 + 1), kSwatch);  // transparent
  EXPECT_EQ(PixelAt(img, x0 + 6, y0 + 1), RGB(gray, gray, gray));  // the grey copy when idle

  SendMove(button, QPoint(2, 2));
  img = Render(button);
  EXPECT_EQ(PixelAt(img, x0 + 6, y0 + 1), RGB(255, 0, 0));

  // Pressed: moved by the press offset.
  button->setDown(true);
  img = Render(button);
  EXPECT_EQ(PixelAt(img, x0 + 4, y0 + 1), kSwatch);
  EXPECT_EQ(PixelAt(img, x0 + 5, y0 + 1), RGB(255, 0, 0));
  button->setDown(false);

  // Disabled: embossed in the shadow colour.
  button->setEnabled(false);
  img = Render(button);
  EXPECT_EQ(PixelAt(img, x0 + 5, y0 + 1), Sys(SysColour::BtnShadow));

  EXPECT_EQ(button->SetBitmapPair(QImage(), 0), CPicButton::ResultInvalidResource);
  EXPECT_EQ(button->SetBitmapPair(QString(":/no/such.bmp"), 0), CPicButton::ResultInvalidResource);
}

TEST_F(PicButtonTest, IconsBesideTheCaptionAndFitToImage) {
  QImage icon(6, 6, QImage::Format_ARGB32);
  icon.fill(qRgba(0, 0, 255, 255));
  icon.setPixel(0, 0, qRgba(0, 0, 0, 0));
  button->resize(80, 24);
  button->setText("Go");
  ASSERT_EQ(button->SetIcons(icon), CPicButton::ResultOk);
  const int top = (24 - 6) / 2;
  QImage img = Render(button);
  EXPECT_EQ(PixelAt(img, 3 + 2, top + 2), RGB(0, 0, 255));       // at image origin x = 3
  EXPECT_EQ(PixelAt(img, 3, top), Sys(SysColour::BtnFace));       // see-through corner

  ASSERT_EQ(button->SetImagePlacement(CPicButton::ImageRight), CPicButton::ResultOk);
  img = Render(button);
  EXPECT_EQ(PixelAt(img, 80 - 6 - 3 + 2, top + 2), RGB(0, 0, 255));

  ASSERT_EQ(button->SetIcons(icon, CPicButton::AutoDarker), CPicButton::ResultOk);
  img = Render(button);
  EXPECT_EQ(PixelAt(img, 80 - 6 - 3 + 2, top + 2), RGB(0, 0, 191));

  button->FitToImage();
  EXPECT_EQ(button->size(), QSize(6, 6));
  EXPECT_EQ(button->SetIcons(QString(":/no/such.png")), CPicButton::ResultInvalidResource);
}

TEST_F(PicButtonTest, TipIsShownOnlyWhenActive) {
  EXPECT_TRUE(button->toolTip().isEmpty());
  button->SetTipText(QString::fromUtf8("颜色"), false);
  EXPECT_TRUE(button->toolTip().isEmpty());
  button->EnableTip(true);
  EXPECT_EQ(button->toolTip(), QString::fromUtf8("颜色"));
  button->EnableTip(false);
  EXPECT_TRUE(button->toolTip().isEmpty());
}

TEST_F(PicButtonTest, ParentBackgroundPaintsCapturedPixels) {
  EXPECT_EQ(button->CaptureParentBackground(nullptr), CPicButton::ResultBadParam);
  QPixmap parentPixels(bar->size());
  parentPixels.fill(QColor(7, 8, 9));
  EXPECT_EQ(button->CaptureParentBackground(&parentPixels), CPicButton::ResultBadParam);  // mode off
  button->SetParentBackground(true);
  ASSERT_EQ(button->CaptureParentBackground(&parentPixels), CPicButton::ResultOk);
  EXPECT_EQ(PixelAt(Render(button), 5, 5), RGB(7, 8, 9));
}
