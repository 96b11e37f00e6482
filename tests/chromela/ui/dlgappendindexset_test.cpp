#include "chromela/ui/dlgappendindexset.h"

#include <QTest>

#include "chromela/ui/dataexchange.h"
#include "dialogtest.h"

namespace {

using DlgAppendIndexSetTest = DialogTest;

TEST_F(DlgAppendIndexSetTest, ShowsTheValueAndTakesTheSize) {
  DlgAppendIndexSet dlg;
  dlg.m_nIndexValue = 7;
  const int result = Run<DlgAppendIndexSet>(dlg, [&](DlgAppendIndexSet&) {
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("标号设置"));
    EXPECT_EQ(Edit(&dlg, 1016)->text(), "7");
    EXPECT_EQ(Edit(&dlg, 1001)->text(), "10");
    Retype(Edit(&dlg, 1001), "25");
    EXPECT_TRUE(PressOk(dlg));
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dlg.m_nIndexValue, 7);
  EXPECT_EQ(dlg.m_nSize, 25);
}

TEST_F(DlgAppendIndexSetTest, AnyIntegerValueAndSizesOneTo1000) {
  struct Case {
    const char* value;
    const char* size;
    int failing;  // 0: accepted
    QString message;
    int resultValue, resultSize;
  } cases[] = {
      {"-3", "1", 0, {}, -3, 1},
      {"2147483647", "1000", 0, {}, 2147483647, 1000},
      {"abc", "10", 1016, ParseIntMessage(), 0, 0},
      {"1", "", 1001, ParseIntMessage(), 0, 0},
      {"1", "0", 1001, IntRangeMessage(1, 1000), 0, 0},
      {"1", "1001", 1001, IntRangeMessage(1, 1000), 0, 0},
      {"1", "-5", 1001, IntRangeMessage(1, 1000), 0, 0},
  };
  for (const Case& c : cases) {
    DlgAppendIndexSet d;
    const int result = Run<DlgAppendIndexSet>(d, [&](DlgAppendIndexSet&) {
      Retype(Edit(&d, 1016), QString::fromUtf8(c.value));
      Retype(Edit(&d, 1001), QString::fromUtf8(c.size));
      if (c.failing == 0) {
        EXPECT_TRUE(PressOk(d)) << c.value << " " << c.size;
        return;
      }
      EXPECT_FALSE(PressOk(d)) << c.value << " " << c.size;
      EXPECT_TRUE(RefusedAt(d, Edit(&d, c.failing))) << c.value << " " << c.size;
      EXPECT_EQ(TakeMessages(), std::vector<QString>{c.message}) << c.value << " " << c.size;
    });
    if (c.failing != 0) {
      EXPECT_EQ(result, QDialog::Rejected);
      continue;
    }
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(d.m_nIndexValue, c.resultValue);
    EXPECT_EQ(d.m_nSize, c.resultSize);
  }
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace

namespace {

TEST_F(DlgAppendIndexSetTest, EnterIsOkAndEscapeIsCancel) {
  DlgAppendIndexSet dlg;
  const int result = Run<DlgAppendIndexSet>(dlg, [&](DlgAppendIndexSet&) {
    QLineEdit* size = Edit(&dlg, 1001);
    Retype(size, "0");
    QTest::keyClick(size, Qt::Key_Return);
    EXPECT_TRUE(RefusedAt(dlg, size));
    EXPECT_EQ(TakeMessages(), std::vector<QString>{IntRangeMessage(1, 1000)});
    QTest::keyClick(size, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
  });
  EXPECT_EQ(result, QDialog::Rejected);
}

}  // namespace
