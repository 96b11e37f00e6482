#include "chromela/ui/dlgimagesize.h"

#include <QCheckBox>

#include "chromela/ui/dataexchange.h"
#include "dialogtest.h"

namespace {

class DlgImageSizeTest : public DialogTest {
 protected:
  // Width, height, print width, print height as shown.
  static std::vector<QString> Shown(const DlgImageSize& d) {
    return {Edit(&d, 1012)->text(), Edit(&d, 1001)->text(), Edit(&d, 1013)->text(), Edit(&d, 1002)->text()};
  }
  static std::vector<QString> Texts(std::initializer_list<const char*> texts) {
    std::vector<QString> v;
    for (const char* t : texts) v.push_back(QString::fromUtf8(t));
    return v;
  }
  static std::pair<UINT, UINT> Size(const DlgImageSize& d) {
    UINT w = 0, h = 0;
    d.GetSize(w, h);
    return {w, h};
  }
};

TEST_F(DlgImageSizeTest, ShowsTheSizeAndItsPrintSizeInCentimetres) {
  DlgImageSize dlg;
  dlg.SetSize(1000, 500);
  Run<DlgImageSize>(dlg, [&](DlgImageSize&) {
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("输入图像尺寸设置"));
    EXPECT_EQ(Shown(dlg), Texts({"1000", "500", "35.277", "17.6385"}));
    EXPECT_TRUE(Control<QCheckBox>(&dlg, "check1011")->isChecked());
    EXPECT_TRUE(Edit(&dlg, 1013)->isReadOnly());
    EXPECT_TRUE(Edit(&dlg, 1002)->isReadOnly());
  });
}

TEST_F(DlgImageSizeTest, EditingASideUpdatesTheOtherAndThePrintSizes) {
  struct Case {
    UINT presetWidth, presetHeight;
    bool keep;
    int edited;  // 1012 width, 1001 height
    const char* typed;
    std::vector<QString> shown;
  } cases[] = {
      {1000, 500, true, 1012, "2000", Texts({"2000", "1000", "70.554", "35.277"})},
      {1000, 500, true, 1001, "100", Texts({"200", "100", "7.0554", "3.5277"})},
      // The proportion is kept exactly: no side is one pixel short.
      {640, 480, true, 1012, "1280", Texts({"1280", "960", "45.1546", "33.8659"})},
      {3, 1, true, 1001, "333", Texts({"999", "333", "35.2417", "11.7472"})},
      // Truncated toward zero.
      {3, 1, true, 1012, "100", Texts({"100", "33", "3.5277", "1.16414"})},
      // A height of 0 gives the ratio 1.0.
      {300, 0, true, 1012, "40", Texts({"40", "40", "1.41108", "1.41108"})},
      // A width of 0 gives the ratio 0: the height never follows it.
      {0, 100, true, 1012, "40", Texts({"40", "100", "1.41108", "3.5277"})},
      {0, 100, true, 1001, "50", Texts({"0", "50", "0", "1.76385"})},
      // Without keep ratio only the edited side and its print size change.
      {1000, 500, false, 1012, "500", Texts({"500", "500", "17.6385", "17.6385"})},
      {1000, 500, false, 1001, "1000", Texts({"1000", "1000", "35.277", "35.277"})},
      // A text that is no number changes nothing else.
      {1000, 500, true, 1012, "x2", Texts({"x2", "500", "35.277", "17.6385"})},
  };
  for (const Case& c : cases) {
    DlgImageSize d;
    d.SetSize(c.presetWidth, c.presetHeight);
    Run<DlgImageSize>(d, [&](DlgImageSize&) {
      if (!c.keep) Control<QCheckBox>(&d, "check1011")->click();
      Retype(Edit(&d, c.edited), QString::fromUtf8(c.typed));
      EXPECT_EQ(Shown(d), c.shown) << c.presetWidth << "x" << c.presetHeight << " typed " << c.typed;
    });
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DlgImageSizeTest, OkTakesTheNewSize) {
  DlgImageSize dlg;
  dlg.SetSize(1000, 500);
  const int result = Run<DlgImageSize>(dlg, [&](DlgImageSize&) {
    Retype(Edit(&dlg, 1012), "2000");
    EXPECT_TRUE(PressOk(dlg));
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(Size(dlg), std::make_pair(2000u, 1000u));
}

TEST_F(DlgImageSizeTest, RefusedSizesKeepTheDialogOpenWithTheFocusOnTheField) {
  DlgImageSize dlg;
  dlg.SetSize(1000, 500);
  Run<DlgImageSize>(dlg, [&](DlgImageSize&) {
    Control<QCheckBox>(&dlg, "check1011")->click();
    ExpectRefused(dlg, {
        {{{1012, ""}, {1001, "500"}}, 1012, ParseUIntMessage()},
        {{{1012, "-5"}, {1001, "500"}}, 1012, ParseUIntMessage()},
        {{{1012, "12.5"}, {1001, "500"}}, 1012, ParseUIntMessage()},
        {{{1012, "0"}, {1001, "500"}}, 1012, IntRangeMessage(1, 65535)},
        {{{1012, "65536"}, {1001, "500"}}, 1012, IntRangeMessage(1, 65535)},
        {{{1012, "1000"}, {1001, "0"}}, 1001, IntRangeMessage(1, 65535)},
        {{{1012, "1000"}, {1001, "99999999999"}}, 1001, IntRangeMessage(1, 65535)},
        {{{1012, "65535"}, {1001, "1366"}}, 1012, PictureMemoryMessage()},
    });
    Retype(Edit(&dlg, 1001), "1365");
    EXPECT_TRUE(PressOk(dlg));
  });
  EXPECT_EQ(Size(dlg), std::make_pair(65535u, 1365u));
}

TEST_F(DlgImageSizeTest, CancelKeepsThePreset) {
  DlgImageSize dlg;
  dlg.SetSize(1000, 500);
  const int result = Run<DlgImageSize>(dlg, [&](DlgImageSize&) { Retype(Edit(&dlg, 1012), "20"); });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(Size(dlg), std::make_pair(1000u, 500u));
}

}  // namespace
