#include "chromela/ui/dlgcutoutset.h"

#include "chromela/doc/settings.h"
#include "chromela/ui/dataexchange.h"
#include "controls/smartedit.h"
#include "dialogtest.h"

namespace {

class DlgCutoutSetTest : public SettingsDialogTest {
 protected:
  struct Params {
    int colourCount, minRegion, edgeFidelity;
    bool operator==(const Params&) const = default;
  };
  static Params Result(const DlgCutoutSet& d) {
    Params p{};
    d.GetParams(p.colourCount, p.minRegion, p.edgeFidelity);
    return p;
  }
};

TEST_F(DlgCutoutSetTest, OpensWithTheSettingsAndStoresThemOnOk) {
  DefaultColourCount = 32;
  DefaultMinRegionPixels = 10;
  DlgCutoutSet dlg;
  const int result = Run<DlgCutoutSet>(dlg, [&](DlgCutoutSet&) {
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("色块区分"));
    EXPECT_EQ(Edit(&dlg, 1001)->text(), "32");
    EXPECT_EQ(Edit(&dlg, 1002)->text(), "10");
    EXPECT_EQ(Control<CLinkSlider>(&dlg, "slider1019")->value(), 32);
    EXPECT_EQ(Control<CLinkSlider>(&dlg, "slider1020")->value(), 10);
    // The edge fidelity is never shown.
    EXPECT_FALSE(Edit(&dlg, 1003)->isVisible());
    EXPECT_EQ(Edit(&dlg, 1003)->text(), "5");
    EXPECT_TRUE(PressOk(dlg));
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(Result(dlg), (Params{32, 10, 5}));
  EXPECT_EQ(DefaultColourCount, 32);
  EXPECT_EQ(DefaultMinRegionPixels, 10);
  EXPECT_EQ(ui.beeps, 0);
}

TEST_F(DlgCutoutSetTest, TypedValuesAreClampedToTheSliderRanges) {
  struct Case {
    const char* colours;
    const char* region;
    const char* shownColours;
    const char* shownRegion;
    int beeps;
  } cases[] = {
      {"300", "20", "255", "20", 1},
      {"0", "5000", "1", "1000", 2},
      {"", "999", "1", "999", 1},
      {"7", "a1", "7", "1", 1},  // the letter is refused
  };
  for (const Case& c : cases) {
    DlgCutoutSet d;
    ui.beeps = 0;
    Run<DlgCutoutSet>(d, [&](DlgCutoutSet&) {
      Retype(Edit(&d, 1001), QString::fromUtf8(c.colours));
      Retype(Edit(&d, 1002), QString::fromUtf8(c.region));
      EXPECT_EQ(Edit(&d, 1001)->text(), QString::fromUtf8(c.shownColours)) << c.colours;
      EXPECT_EQ(Edit(&d, 1002)->text(), QString::fromUtf8(c.shownRegion)) << c.region;
      EXPECT_EQ(ui.beeps, c.beeps) << c.colours << " " << c.region;
      EXPECT_TRUE(PressOk(d));
    });
    EXPECT_EQ(DefaultColourCount, QString::fromUtf8(c.shownColours).toInt());
    EXPECT_EQ(DefaultMinRegionPixels, QString::fromUtf8(c.shownRegion).toInt());
    EXPECT_EQ(Result(d), (Params{DefaultColourCount, DefaultMinRegionPixels, 5}));
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DlgCutoutSetTest, AnUnreadableCountKeepsTheDialogOpenAndTheSettings) {
  DefaultColourCount = 32;
  DefaultMinRegionPixels = 10;
  DlgCutoutSet dlg;
  const int result = Run<DlgCutoutSet>(dlg, [&](DlgCutoutSet&) {
    // Pasted text is not filtered; its leading 12 is in range, so it stays.
    Paste(Edit(&dlg, 1001), "12abc");
    Retype(Edit(&dlg, 1002), "40");
    EXPECT_EQ(Control<CLinkSlider>(&dlg, "slider1019")->value(), 12);
    EXPECT_FALSE(PressOk(dlg));
    EXPECT_TRUE(RefusedAt(dlg, Edit(&dlg, 1001)));
    EXPECT_EQ(TakeMessages(), std::vector<QString>{ParseUIntMessage()});
    EXPECT_EQ(DefaultColourCount, 32);
    EXPECT_EQ(DefaultMinRegionPixels, 10);
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(DefaultColourCount, 32);
  EXPECT_EQ(DefaultMinRegionPixels, 10);
}

TEST_F(DlgCutoutSetTest, AStoredValueOutsideTheRangeOpensAsTheInitialField) {
  DefaultColourCount = 300;
  DefaultMinRegionPixels = 0;
  DlgCutoutSet dlg;
  Run<DlgCutoutSet>(dlg, [&](DlgCutoutSet&) {
    EXPECT_EQ(Edit(&dlg, 1001)->text(), "12");
    EXPECT_EQ(Edit(&dlg, 1002)->text(), "10");
    EXPECT_TRUE(PressOk(dlg));
  });
  EXPECT_EQ(DefaultColourCount, 12);
  EXPECT_EQ(DefaultMinRegionPixels, 10);
}

TEST_F(DlgCutoutSetTest, DraggingTheSliderWritesTheEdit) {
  DlgCutoutSet dlg;
  Run<DlgCutoutSet>(dlg, [&](DlgCutoutSet&) {
    CLinkSlider* slider = Control<CLinkSlider>(&dlg, "slider1020");
    slider->setSliderDown(true);
    slider->setSliderPosition(321);
    slider->setSliderDown(false);
    EXPECT_EQ(Edit(&dlg, 1002)->text(), "321");
    EXPECT_TRUE(PressOk(dlg));
  });
  EXPECT_EQ(DefaultMinRegionPixels, 321);
}

TEST_F(DlgCutoutSetTest, CancelLeavesTheSettings) {
  DefaultColourCount = 40;
  DefaultMinRegionPixels = 3;
  DlgCutoutSet dlg;
  const int result = Run<DlgCutoutSet>(dlg, [&](DlgCutoutSet&) {
    Retype(Edit(&dlg, 1001), "99");
    Retype(Edit(&dlg, 1002), "99");
    dlg.CancelButton()->click();
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(DefaultColourCount, 40);
  EXPECT_EQ(DefaultMinRegionPixels, 3);
}

}  // namespace
