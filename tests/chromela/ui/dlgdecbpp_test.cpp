#include "chromela/ui/dlgdecbpp.h"

#include <QCheckBox>
#include <QRadioButton>

#include "chromela/ui/dataexchange.h"
#include "dialogtest.h"

namespace {

struct DecBppValues {
  BYTE optimized, bpp, diffusion, limit;
  LONG maxColors;
  bool operator==(const DecBppValues&) const = default;
};

void Preset(DlgDecBpp& d, const DecBppValues& v) {
  d.m_bOptimizedPalette = v.optimized;
  d.m_nBpp = v.bpp;
  d.m_bErrorDiffusion = v.diffusion;
  d.m_bLimitColors = v.limit;
  d.m_nMaxColors = v.maxColors;
}

DecBppValues Values(const DlgDecBpp& d) {
  return {d.m_bOptimizedPalette, d.m_nBpp, d.m_bErrorDiffusion, d.m_bLimitColors, d.m_nMaxColors};
}

bool Checked(const DlgDecBpp& d, const char* name) { return Control<QAbstractButton>(&d, name)->isChecked(); }

using DlgDecBppTest = DialogTest;

TEST_F(DlgDecBppTest, OpensWithTheDocumentDefaultsAndReturnsTheDepthsColourCount) {
  DlgDecBpp dlg;
  Preset(dlg, {1, 4, 0, 0, 256});
  const int result = Run<DlgDecBpp>(dlg, [&](DlgDecBpp&) {
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Decrease Bpp"));
    EXPECT_TRUE(Checked(dlg, "radio1004"));
    EXPECT_FALSE(Checked(dlg, "radio1003") || Checked(dlg, "radio1005"));
    EXPECT_TRUE(Checked(dlg, "radio1007"));
    EXPECT_FALSE(Checked(dlg, "radio1006"));
    EXPECT_FALSE(Checked(dlg, "check1002") || Checked(dlg, "check1008"));
    EXPECT_EQ(Edit(&dlg, 1000)->text(), "256");
    EXPECT_TRUE(PressOk(dlg));
    EXPECT_EQ(Edit(&dlg, 1000)->text(), "16");
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(Values(dlg), (DecBppValues{1, 4, 0, 0, 16}));
}

TEST_F(DlgDecBppTest, ChoicesAndTheColourLimit) {
  struct Case {
    DecBppValues preset;
    const char* clicks[3];  // buttons clicked in the dialog
    const char* typed;      // colour limit, or null
    const char* shownLimit; // at the start
    DecBppValues result;
  } cases[] = {
      // With the limit the count is lowered to the depth's colours, not raised.
      {{1, 1, 0, 1, 200}, {}, nullptr, "200", {1, 1, 0, 1, 2}},
      {{1, 8, 0, 1, 100}, {}, nullptr, "100", {1, 8, 0, 1, 100}},
      {{1, 4, 0, 0, 256}, {"check1008"}, "12", "256", {1, 4, 0, 1, 12}},
      {{1, 4, 0, 0, 256}, {"check1008"}, "200", "256", {1, 4, 0, 1, 16}},
      // Without it the count is the depth's, whatever was typed.
      {{1, 4, 0, 1, 9}, {"check1008", "radio1005"}, "3", "9", {1, 8, 0, 0, 256}},
      {{0, 8, 1, 0, 7}, {"radio1003", "radio1007", "check1002"}, nullptr, "256", {1, 1, 0, 0, 2}},
      {{1, 4, 0, 0, 0}, {"radio1006", "check1002"}, nullptr, "256", {0, 4, 1, 0, 16}},
      // Any depth other than 8 and 4 opens as 1.
      {{0, 24, 0, 1, 50}, {}, nullptr, "50", {0, 1, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    DlgDecBpp d;
    Preset(d, c.preset);
    const int result = Run<DlgDecBpp>(d, [&](DlgDecBpp&) {
      EXPECT_EQ(Edit(&d, 1000)->text(), QString::fromUtf8(c.shownLimit));
      for (const char* name : c.clicks)
        if (name) Control<QAbstractButton>(&d, name)->click();
      if (c.typed) Retype(Edit(&d, 1000), QString::fromUtf8(c.typed));
      EXPECT_TRUE(PressOk(d));
    });
    EXPECT_EQ(result, QDialog::Accepted);
    const DecBppValues v = Values(d);
    EXPECT_EQ(v, c.result) << int(v.optimized) << " " << int(v.bpp) << " " << int(v.diffusion) << " "
                           << int(v.limit) << " " << v.maxColors;
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DlgDecBppTest, ALimitOutsideTwoTo256IsRefused) {
  DlgDecBpp dlg;
  Preset(dlg, {1, 8, 0, 1, 100});
  const int result = Run<DlgDecBpp>(dlg, [&](DlgDecBpp&) {
    ExpectRefused(dlg, {
        {{{1000, "1"}}, 1000, IntRangeMessage(2, 256)},
        {{{1000, "257"}}, 1000, IntRangeMessage(2, 256)},
        {{{1000, "-3"}}, 1000, IntRangeMessage(2, 256)},
        {{{1000, "many"}}, 1000, ParseIntMessage()},
    });
    Retype(Edit(&dlg, 1000), "2");
    EXPECT_TRUE(PressOk(dlg));
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dlg.m_nMaxColors, 2);
}

TEST_F(DlgDecBppTest, CancelLeavesTheFields) {
  DlgDecBpp dlg;
  Preset(dlg, {1, 4, 0, 1, 100});
  const int result = Run<DlgDecBpp>(dlg, [&](DlgDecBpp&) {
    Control<QAbstractButton>(&dlg, "radio1005")->click();
    Control<QAbstractButton>(&dlg, "check1002")->click();
    Retype(Edit(&dlg, 1000), "3");
    dlg.CancelButton()->click();
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(Values(dlg), (DecBppValues{1, 4, 0, 1, 100}));
}

}  // namespace
