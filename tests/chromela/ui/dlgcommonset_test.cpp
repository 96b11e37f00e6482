#include "chromela/ui/dlgcommonset.h"

#include <QMouseEvent>
#include <QTest>

#include "chromela/doc/settings.h"
#include "chromela/ui/dataexchange.h"
#include "controls/colourpicker.h"
#include "controls/colourpopup.h"
#include "controls/smartedit.h"
#include "dialogtest.h"

namespace {

constexpr COLORREF kGrey = 0x0058635D;

void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Drops the picker's popup down and clicks one of its cells.
void Choose(CColourPicker* picker, int cell) {
  QTest::mouseClick(picker, Qt::LeftButton);
  CColourPopup* popup = picker->findChild<CColourPopup*>();
  ASSERT_NE(popup, nullptr);
  const QPoint at = popup->CellRect(cell).center();
  SendMouse(popup, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
  SendMouse(popup, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  SendMouse(popup, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  FlushDeferredDeletes();
}

class DlgCommonSetTest : public SettingsDialogTest {
 protected:
  DlgCommonSetTest() {
    LabelSizeMin = 5;
    LabelSizeMax = 20;
    LabelColour = kGrey;
    OutlineColour = kGrey;
  }
  static CColourPicker* Picker(const DlgCommonSet& d, int id) {
    return Control<CColourPicker>(&d, ("button" + std::to_string(id)).c_str());
  }
};

TEST_F(DlgCommonSetTest, OpensWithTheSettings) {
  LabelColour = RGB(255, 0, 0);
  DlgCommonSet dlg;
  const int result = Run<DlgCommonSet>(dlg, [&](DlgCommonSet&) {
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("选项"));
    EXPECT_EQ(Edit(&dlg, 1017)->text(), "5");
    EXPECT_EQ(Edit(&dlg, 1001)->text(), "20");
    EXPECT_EQ(Control<CLinkSlider>(&dlg, "slider1021")->value(), 5);
    EXPECT_EQ(Control<CLinkSlider>(&dlg, "slider1022")->value(), 20);
    EXPECT_EQ(Picker(dlg, 1018)->GetColour(), RGB(255, 0, 0));
    EXPECT_EQ(Picker(dlg, 1019)->GetColour(), kGrey);
    EXPECT_TRUE(PressOk(dlg));
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(LabelSizeMin, 5);
  EXPECT_EQ(LabelSizeMax, 20);
  EXPECT_EQ(LabelColour, RGB(255, 0, 0));
  EXPECT_EQ(OutlineColour, kGrey);
  EXPECT_EQ(ui.beeps, 0);
}

TEST_F(DlgCommonSetTest, AStoredLargestSizeOfThreeOpensAsStored) {
  LabelSizeMax = 3;
  DlgCommonSet dlg;
  Run<DlgCommonSet>(dlg, [&](DlgCommonSet&) {
    EXPECT_EQ(Edit(&dlg, 1001)->text(), "3");
    EXPECT_TRUE(PressOk(dlg));
  });
  EXPECT_EQ(LabelSizeMax, 3);
  EXPECT_EQ(ui.beeps, 0);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DlgCommonSetTest, ASmallestSizeOfOneCanBeTypedButIsRefused) {
  DlgCommonSet dlg;
  const int result = Run<DlgCommonSet>(dlg, [&](DlgCommonSet&) {
    Retype(Edit(&dlg, 1017), "1");
    EXPECT_EQ(Edit(&dlg, 1017)->text(), "1");
    EXPECT_EQ(ui.beeps, 0);
    Choose(Picker(dlg, 1018), 16);
    EXPECT_FALSE(PressOk(dlg));
    EXPECT_TRUE(RefusedAt(dlg, Edit(&dlg, 1017)));
    EXPECT_EQ(TakeMessages(), std::vector<QString>{IntRangeMessage(2, 100)});
    EXPECT_EQ(LabelSizeMin, 5);
    EXPECT_EQ(LabelColour, kGrey);

    // The smallest size above the largest is taken as it is.
    Retype(Edit(&dlg, 1017), "50");
    Paste(Edit(&dlg, 1001), "10");
    EXPECT_TRUE(PressOk(dlg));
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(LabelSizeMin, 50);
  EXPECT_EQ(LabelSizeMax, 10);
  EXPECT_EQ(LabelColour, RGB(255, 0, 0));
  EXPECT_EQ(OutlineColour, kGrey);
}

TEST_F(DlgCommonSetTest, TheLargestSizeIsClampedToFiveWhileTyped) {
  DlgCommonSet dlg;
  Run<DlgCommonSet>(dlg, [&](DlgCommonSet&) {
    Retype(Edit(&dlg, 1001), "1");
    EXPECT_EQ(Edit(&dlg, 1001)->text(), "5");
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_TRUE(PressOk(dlg));
  });
  EXPECT_EQ(LabelSizeMax, 5);
}

TEST_F(DlgCommonSetTest, AutomaticColourIsStoredAsTheDefaultColour) {
  DlgCommonSet dlg;
  Run<DlgCommonSet>(dlg, [&](DlgCommonSet&) {
    Choose(Picker(dlg, 1018), CColourPopup::CellDefault);
    Choose(Picker(dlg, 1019), 13);
    EXPECT_TRUE(PressOk(dlg));
  });
  EXPECT_EQ(LabelColour, CLR_DEFAULT);
  EXPECT_EQ(OutlineColour, RGB(0, 0, 255));
}

TEST_F(DlgCommonSetTest, CancelLeavesTheSettings) {
  DlgCommonSet dlg;
  const int result = Run<DlgCommonSet>(dlg, [&](DlgCommonSet&) {
    Retype(Edit(&dlg, 1017), "9");
    Retype(Edit(&dlg, 1001), "90");
    Choose(Picker(dlg, 1019), CColourPopup::CellDefault);
    dlg.CancelButton()->click();
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(LabelSizeMin, 5);
  EXPECT_EQ(LabelSizeMax, 20);
  EXPECT_EQ(OutlineColour, kGrey);
}

}  // namespace
