#include "chromela/ui/dlgpathfilterset.h"

#include <QCheckBox>

#include "chromela/doc/settings.h"
#include "chromela/ui/dataexchange.h"
#include "controls/smartedit.h"
#include "dialogtest.h"

namespace {

using DlgPathFilterSetTest = SettingsDialogTest;

TEST_F(DlgPathFilterSetTest, SmoothnessGivesTheSmoothingValue) {
  struct Case {
    int stored;
    const char* typed;  // null: left as shown
    bool clearCheck;
    int smoothValue;
    BOOL extractAgain;
    int storedAfter;
  } cases[] = {
      {75, nullptr, false, 25, TRUE, 75},
      {75, "40", true, 60, FALSE, 40},
      {10, "100", false, 0, TRUE, 100},
      {10, "250", false, 0, TRUE, 100},  // clamped while typed
      {0, nullptr, false, 25, TRUE, 75},  // a stored 0 opens as the initial 75
  };
  for (const Case& c : cases) {
    DefaultSmoothness = c.stored;
    DlgPathFilterSet d;
    const int result = Run<DlgPathFilterSet>(d, [&](DlgPathFilterSet&) {
      EXPECT_EQ(d.windowTitle(), QStringLiteral("边界平滑"));
      EXPECT_TRUE(Control<QCheckBox>(&d, "check1015")->isChecked());
      if (c.stored >= 1 && c.stored <= 100) {
        EXPECT_EQ(Edit(&d, 1014)->text(), QString::number(c.stored));
        EXPECT_EQ(Control<CLinkSlider>(&d, "slider1020")->value(), c.stored);
      }
      if (c.typed) Retype(Edit(&d, 1014), QString::fromUtf8(c.typed));
      if (c.clearCheck) Control<QCheckBox>(&d, "check1015")->click();
      EXPECT_TRUE(PressOk(d));
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(d.GetSmoothValue(), c.smoothValue) << c.stored;
    EXPECT_EQ(d.GetExtractAgain(), c.extractAgain) << c.stored;
    EXPECT_EQ(DefaultSmoothness, c.storedAfter) << c.stored;
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DlgPathFilterSetTest, RefusedOrCancelledLeavesTheSetting) {
  DefaultSmoothness = 75;
  DlgPathFilterSet dlg;
  const int result = Run<DlgPathFilterSet>(dlg, [&](DlgPathFilterSet&) {
    Paste(Edit(&dlg, 1014), "50%");
    EXPECT_FALSE(PressOk(dlg));
    EXPECT_TRUE(RefusedAt(dlg, Edit(&dlg, 1014)));
    EXPECT_EQ(TakeMessages(), std::vector<QString>{ParseUIntMessage()});
    EXPECT_EQ(DefaultSmoothness, 75);
    dlg.CancelButton()->click();
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(DefaultSmoothness, 75);
}

}  // namespace
