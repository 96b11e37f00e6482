#include "chromela/ui/dlgexportset.h"

#include <QCheckBox>

#include "chromela/ui/dataexchange.h"
#include "dialogtest.h"

namespace {

class DlgExportSetTest : public DialogTest {
 protected:
  struct Result {
    UINT resolution;
    int width, height;
    bool operator==(const Result&) const = default;
  };
  Result Params() const {
    Result r{};
    dlg.GetParams(r.resolution, r.width, r.height);
    return r;
  }
  QLineEdit* Width() const { return Edit(&dlg, 1001); }
  QLineEdit* Height() const { return Edit(&dlg, 1002); }
  QCheckBox* KeepRatio() const { return Control<QCheckBox>(&dlg, "check1003"); }

  DlgExportSet dlg;
};

TEST_F(DlgExportSetTest, OpensWithThePresetAndTheResolutionHidden) {
  dlg.SetParams(72, 800, 600);
  Run<DlgExportSet>(dlg, [this](DlgExportSet&) {
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("输出设置"));
    EXPECT_EQ(Width()->text(), "800");
    EXPECT_EQ(Height()->text(), "600");
    EXPECT_TRUE(KeepRatio()->isChecked());
    QLineEdit* resolution = Edit(&dlg, 1000);
    EXPECT_EQ(resolution->text(), "72");
    EXPECT_FALSE(resolution->isVisible());
  });
  EXPECT_EQ(ui.dialogTitles, std::vector<QString>{QStringLiteral("输出设置")});
}

TEST_F(DlgExportSetTest, KeepRatioMakesTheOtherSideFollow) {
  struct Case {
    int presetWidth, presetHeight;
    bool keep;
    int edited;  // 1001 or 1002
    const char* typed;
    const char* width;
    const char* height;
    Result result;
  } cases[] = {
      {800, 600, true, 1001, "400", "400", "300", {72, 400, 300}},
      {800, 600, true, 1002, "150", "200", "150", {72, 200, 150}},
      {800, 600, false, 1001, "400", "400", "600", {72, 400, 600}},
      {800, 600, false, 1002, "30", "800", "30", {72, 800, 30}},
      // A width of 0 leaves the ratio at 1.0: the sides follow one to one.
      {0, 0, true, 1001, "50", "50", "50", {72, 50, 50}},
      {0, 0, true, 1002, "70", "70", "70", {72, 70, 70}},
      // The typed side stays as typed; the other is shown with six digits.
      {3, 1, true, 1001, "10.50", "10.50", "3.5", {72, 10, 3}},
      {3, 1, true, 1001, "10", "10", "3.33333", {72, 10, 3}},
      {3, 1, true, 1002, "7", "21", "7", {72, 21, 7}},
  };
  for (const Case& c : cases) {
    DlgExportSet d;
    d.SetParams(72, c.presetWidth, c.presetHeight);
    const int result = Run<DlgExportSet>(d, [&](DlgExportSet&) {
      if (!c.keep) Control<QCheckBox>(&d, "check1003")->click();
      Retype(Edit(&d, c.edited), QString::fromUtf8(c.typed));
      EXPECT_EQ(Edit(&d, 1001)->text(), QString::fromUtf8(c.width)) << c.typed;
      EXPECT_EQ(Edit(&d, 1002)->text(), QString::fromUtf8(c.height)) << c.typed;
      EXPECT_TRUE(PressOk(d));
    });
    EXPECT_EQ(result, QDialog::Accepted);
    Result r{};
    d.GetParams(r.resolution, r.width, r.height);
    EXPECT_EQ(r, c.result) << c.presetWidth << "x" << c.presetHeight << " typed " << c.typed;
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DlgExportSetTest, APresetHeightOfZeroIsNeverDividedBy) {
  dlg.SetParams(72, 800, 0);
  Run<DlgExportSet>(dlg, [this](DlgExportSet&) {
    Retype(Height(), "100");
    EXPECT_EQ(Width()->text(), "800");
    Retype(Width(), "400");
    EXPECT_EQ(Height()->text(), "0");
  });
}

TEST_F(DlgExportSetTest, RefusedValuesKeepTheDialogOpenWithTheFocusOnTheField) {
  dlg.SetParams(72, 800, 600);
  Run<DlgExportSet>(dlg, [&](DlgExportSet&) {
    KeepRatio()->click();
    ExpectRefused(dlg, {
        {{{1001, "abc"}, {1002, "600"}}, 1001, ParseRealMessage()},
        {{{1001, ""}, {1002, "600"}}, 1001, ParseRealMessage()},
        {{{1001, "0"}, {1002, "600"}}, 1001, RealRangeMessage(1, 65535)},
        {{{1001, "0.5"}, {1002, "600"}}, 1001, RealRangeMessage(1, 65535)},
        {{{1001, "800"}, {1002, "70000"}}, 1002, RealRangeMessage(1, 65535)},
        {{{1001, "800"}, {1002, "1e9"}}, 1002, RealRangeMessage(1, 65535)},
        {{{1001, "60000"}, {1002, "60000"}}, 1001, PictureMemoryMessage()},
    });
    Retype(Width(), "640.9");
    Retype(Height(), "480");
    EXPECT_TRUE(PressOk(dlg));
  });
  EXPECT_EQ(Params(), (Result{72, 640, 480}));
}

TEST_F(DlgExportSetTest, AResolutionOfZeroIsRefused) {
  dlg.SetParams(0, 800, 600);
  const int result = Run<DlgExportSet>(dlg, [this](DlgExportSet&) {
    EXPECT_FALSE(PressOk(dlg));
    EXPECT_TRUE(dlg.isVisible());
  });
  EXPECT_EQ(result, QDialog::Rejected);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, QStringLiteral("分辨率不能为0!"));
  EXPECT_EQ(ui.messages[0].buttons, MsgButtons::Ok);
}

TEST_F(DlgExportSetTest, CancelKeepsThePreset) {
  dlg.SetParams(96, 800, 600);
  const int result = Run<DlgExportSet>(dlg, [this](DlgExportSet&) {
    Retype(Width(), "123");
    dlg.CancelButton()->click();
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(Params(), (Result{96, 800, 600}));
}

}  // namespace
