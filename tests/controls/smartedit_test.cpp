#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "controls/smartedit.h"
#include "controltest.h"

namespace {

// A dialog-like parent with one edit and one slider, as the settings dialogs have them.
class SmartEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog = std::make_unique<QWidget>();
    edit = new CSmartEdit(dialog.get());
    edit->setObjectName("edit1001");
    edit->setGeometry(10, 10, 120, 24);
    slider = new CLinkSlider(dialog.get());
    slider->setObjectName("slider1019");
    slider->setGeometry(10, 40, 200, 24);
    dialog->resize(240, 80);
    dialog->show();
    edit->setFocus();
  }

  void Type(const QString& keys) {
    for (QChar c : keys) QTest::keyClick(edit, c.toLatin1());
  }

  void LinkInteger(int min, int max, int steps = 1) {
    edit->LinkSlider(dialog.get(), 1019);
    edit->SetRange(min, max, steps);
  }

  ScriptedServices services;
  std::unique_ptr<QWidget> dialog;
  CSmartEdit* edit = nullptr;
  CLinkSlider* slider = nullptr;
};

}  // namespace

TEST(SmartEditClasses, EveryCharacterGetsItsClasses) {
  struct Case {
    char32_t c;
    WORD classes;
  } cases[] = {
      {U'\b', 0xFFFF}, {U'\t', 0xFFFF}, {U'\x16', 0xFFFF}, {U'0', 0x55}, {U'9', 0x55},
      {U'e', 0x46},    {U'E', 0x46},    {U'a', 0x42},      {U'D', 0x42}, {U'f', 0x42},
      {U'x', 0x42},    {U'X', 0x42},    {U'g', 0x02},      {U'z', 0x02}, {U'-', 0x14},
      {U'.', 0x04},    {U'_', 0x28},    {U' ', 0x08},      {U'+', 0x08}, {U',', 0x08},
      {U'中', 0x08},   {U'é', 0x08},
  };
  for (const Case& k : cases)
    EXPECT_EQ(CSmartEdit::CharClasses(k.c), k.classes) << static_cast<unsigned>(k.c);
}

TEST_F(SmartEditTest, TypingKeepsOnlyTheAcceptedClasses) {
  struct Case {
    WORD mask;
    const char* typed;
    const char* kept;
    int refused;
  } cases[] = {
      {CSmartEdit::InputDigits, "1a2. 3-e", "123", 5},
      {CSmartEdit::InputDigits | CSmartEdit::InputSigned, "-12a", "-12", 1},
      {CSmartEdit::InputReal, "-1.5e3a +", "-1.5e3", 3},
      {CSmartEdit::InputHex, "0x1fAg", "0x1fA", 1},
      {CSmartEdit::InputLetters, "ab1_Z", "abZ", 2},
      {CSmartEdit::InputUnderscore, "a_b_", "__", 2},
      {CSmartEdit::InputOther, "a +,_1", " +,_", 2},
      {0, "1a", "", 2},
  };
  for (const Case& c : cases) {
    edit->clear();
    edit->SetCharMask(c.mask);
    services.beeps = 0;
    Type(c.typed);
    EXPECT_EQ(edit->text().toStdString(), c.kept) << "mask " << c.mask;
    EXPECT_EQ(services.beeps, c.refused) << "mask " << c.mask;
  }
}

TEST_F(SmartEditTest, ControlKeysFollowTheMask) {
  edit->SetCharMask(CSmartEdit::InputDigits);
  Type("123");
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "12");
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);  // select all is a control character
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "");
  EXPECT_EQ(services.beeps, 0);

  // A mask of 0 refuses backspace too, but keys that type nothing still work.
  edit->setText("45");
  edit->SetCharMask(0);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "45");
  EXPECT_EQ(services.beeps, 1);
  QTest::keyClick(edit, Qt::Key_Home);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->text(), "5");
  EXPECT_EQ(services.beeps, 1);
}

TEST_F(SmartEditTest, InputMethodTextIsFilteredCharacterByCharacter) {
  edit->SetCharMask(CSmartEdit::InputDigits);
  QInputMethodEvent e;
  e.setCommitString(QString::fromUtf8("1中2a"));
  QApplication::sendEvent(edit, &e);
  EXPECT_EQ(edit->text(), "12");
  EXPECT_EQ(services.beeps, 2);
}

TEST_F(SmartEditTest, OnBadInputCanBeReplaced) {
  struct QuietEdit : CSmartEdit {
    int bad = 0;
    void OnBadInput() override { ++bad; }
  } quiet;
  quiet.SetCharMask(CSmartEdit::InputDigits);
  QTest::keyClicks(&quiet, "1x");
  EXPECT_EQ(quiet.text(), "1");
  EXPECT_EQ(quiet.bad, 1);
  EXPECT_EQ(services.beeps, 0);
}

TEST_F(SmartEditTest, IntegerRangeClampsRewritesAndBeeps) {
  LinkInteger(1, 255);
  EXPECT_EQ(edit->GetCharMask(), CSmartEdit::InputDigits);
  ASSERT_TRUE(edit->SetValue(12));
  EXPECT_EQ(slider->value(), 12);
  services.beeps = 0;

  // Deleting all digits shows 1 at once.
  edit->end(false);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "1");
  EXPECT_EQ(slider->value(), 1);
  EXPECT_EQ(services.beeps, 0);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "1");
  EXPECT_EQ(services.beeps, 1);

  // A third digit past the top shows the maximum.
  edit->setText("30");
  services.beeps = 0;
  edit->end(false);
  Type("0");
  EXPECT_EQ(edit->text(), "255");
  EXPECT_EQ(slider->value(), 255);
  EXPECT_EQ(services.beeps, 1);

  // 0 typed over a selected 5 shows the minimum.
  edit->setText("5");
  edit->selectAll();
  services.beeps = 0;
  Type("0");
  EXPECT_EQ(edit->text(), "1");
  EXPECT_EQ(services.beeps, 1);

  // Letters and the minus sign are refused with a non-negative range.
  services.beeps = 0;
  Type("a-");
  EXPECT_EQ(edit->text(), "1");
  EXPECT_EQ(services.beeps, 2);
}

TEST_F(SmartEditTest, PastedTextIsNotFilteredAndKeptWhenInRange) {
  LinkInteger(1, 255);
  QApplication::clipboard()->setText("12abc");
  edit->clear();
  services.beeps = 0;
  if (QApplication::clipboard()->text() == "12abc")
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  else
    edit->insert("12abc");  // no clipboard on this platform: the same text arrives
  EXPECT_EQ(edit->text(), "12abc");
  EXPECT_EQ(slider->value(), 12);

  // Pasted overflowing digits clamp like any other value past the top.
  edit->setText("99999999999999999999");
  EXPECT_EQ(edit->text(), "255");
  edit->setText("-99999999999999999999");
  EXPECT_EQ(edit->text(), "1");
}

TEST_F(SmartEditTest, NegativeRangeAcceptsTheMinus) {
  LinkInteger(-10, 10);
  EXPECT_EQ(edit->GetCharMask(), CSmartEdit::InputDigits | CSmartEdit::InputSigned);
  edit->clear();
  services.beeps = 0;
  Type("-7");
  EXPECT_EQ(edit->text(), "-7");
  EXPECT_EQ(slider->value(), -7);
  Type("0");
  EXPECT_EQ(edit->text(), "-10");
  EXPECT_EQ(services.beeps, 1);
}

TEST_F(SmartEditTest, WithoutASliderNothingIsClamped) {
  edit->SetRange(1, 255, 1);
  EXPECT_FALSE(edit->SyncSlider());
  edit->clear();
  Type("99999");
  EXPECT_EQ(edit->text(), "99999");
  EXPECT_EQ(services.beeps, 0);
}

TEST_F(SmartEditTest, SetValueChecksTheRangeAndMovesTheThumb) {
  LinkInteger(1, 1000);
  ASSERT_TRUE(edit->SetValue(10));
  EXPECT_FALSE(edit->SetValue(1001));
  EXPECT_FALSE(edit->SetValue(0));
  EXPECT_EQ(edit->text(), "10");
  EXPECT_EQ(slider->value(), 10);
  EXPECT_FALSE(edit->SetRealValue(5.0));  // not in real mode
  EXPECT_EQ(services.beeps, 0);
}

TEST_F(SmartEditTest, SetValueWithTheTextAlreadyThereStillPlacesTheThumb) {
  // Data exchange writes the start value before the range is set.
  edit->setText("32");
  LinkInteger(1, 255);
  ASSERT_TRUE(edit->SetValue(32));
  EXPECT_EQ(slider->value(), 32);
}

TEST_F(SmartEditTest, SyncGivesTheSliderRangeTicksAndAFifthAsPage) {
  edit->LinkSlider(dialog.get(), 1019);
  edit->SetRange(1, 101, 4);
  EXPECT_EQ(slider->minimum(), 1);
  EXPECT_EQ(slider->maximum(), 101);
  EXPECT_EQ(slider->tickInterval(), 25);
  EXPECT_EQ(slider->pageStep(), 20);
  EXPECT_EQ(CSmartEdit::FindItem(dialog.get(), 1001), edit);
  EXPECT_EQ(CLinkSlider::FindItem(dialog.get(), 1019), slider);
  EXPECT_EQ(CLinkSlider::FindItem(dialog.get(), 1020), nullptr);
}

TEST_F(SmartEditTest, DraggingAndPagingTheSliderRewriteTheEdit) {
  LinkInteger(0, 100);
  edit->SetValue(50);

  // Dragging: every move of the thumb writes the edit.
  slider->setSliderDown(true);
  slider->setSliderPosition(63);
  EXPECT_EQ(edit->text(), "63");
  slider->setSliderPosition(70);
  EXPECT_EQ(edit->text(), "70");
  slider->setSliderDown(false);
  EXPECT_EQ(slider->value(), 70);

  // Paging by key and by a click beside the thumb.
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_PageUp);
  EXPECT_EQ(edit->text(), QString::number(slider->value()));
  EXPECT_NE(edit->text(), "70");
  const QString beforeClick = edit->text();
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(3, slider->height() / 2));
  EXPECT_EQ(edit->text(), QString::number(slider->value()));
  EXPECT_NE(edit->text(), beforeClick);

  // Arrow keys, Home and End move the thumb and leave the edit alone.
  const QString kept = edit->text();
  for (Qt::Key k : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Left, Qt::Key_Home, Qt::Key_End}) {
    QTest::keyClick(slider, k);
    EXPECT_EQ(edit->text(), kept) << k;
  }
  EXPECT_EQ(slider->value(), 100);
  EXPECT_EQ(services.beeps, 0);
}

TEST_F(SmartEditTest, VerticalSliderHasItsMaximumAtTheTop) {
  auto* vertical = new CLinkSlider(Qt::Vertical, dialog.get());
  vertical->setObjectName("slider1030");
  vertical->setGeometry(220, 0, 20, 200);
  edit->LinkSlider(dialog.get(), 1030);
  edit->SetRange(0, 100, 1);

  auto handleTop = [&] {
    QStyleOptionSlider opt;
    opt.initFrom(vertical);
    opt.orientation = Qt::Vertical;
    opt.minimum = vertical->minimum();
    opt.maximum = vertical->maximum();
    opt.sliderPosition = vertical->sliderPosition();
    opt.sliderValue = vertical->value();
    opt.upsideDown = !vertical->invertedAppearance();
    return vertical->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, vertical).top();
  };
  vertical->SetSliderPos(100);
  const int top100 = handleTop();
  vertical->SetSliderPos(0);
  EXPECT_LT(top100, handleTop());

  vertical->setSliderDown(true);
  vertical->setSliderPosition(100);
  vertical->setSliderDown(false);
  EXPECT_EQ(edit->text(), "100");
}

TEST_F(SmartEditTest, RealRangeMapsToAThousandSteps) {
  edit->LinkSlider(dialog.get(), 1019);
  ASSERT_TRUE(edit->SetRealRange(0.0, 2.0, 10, "%.2f"));
  EXPECT_EQ(edit->GetCharMask(), CSmartEdit::InputReal);
  EXPECT_EQ(slider->minimum(), 0);
  EXPECT_EQ(slider->maximum(), 1000);
  EXPECT_EQ(slider->tickInterval(), 100);

  EXPECT_TRUE(edit->SetFromSlider(500));
  EXPECT_EQ(edit->text(), "1.00");
  EXPECT_EQ(slider->value(), 500);
  EXPECT_FALSE(edit->SetFromSlider(500));

  ASSERT_TRUE(edit->SetRealValue(0.5));
  EXPECT_EQ(edit->text(), "0.50");
  EXPECT_EQ(slider->value(), 250);
  EXPECT_FALSE(edit->SetRealValue(2.5));
  EXPECT_FALSE(edit->SetRealValue(std::nan("")));
  EXPECT_FALSE(edit->SetValue(1));

  edit->clear();
  services.beeps = 0;
  Type("3");
  EXPECT_EQ(edit->text(), "2.00");
  EXPECT_EQ(slider->value(), 1000);
  EXPECT_EQ(services.beeps, 1);

  // Thumb position follows the typed value, truncated.
  edit->setText("0.0019");
  EXPECT_EQ(slider->value(), 0);
  edit->setText("1.999");
  EXPECT_EQ(slider->value(), 999);
}

TEST_F(SmartEditTest, RoundedBoundOutsideTheRangeDoesNotRecurse) {
  edit->LinkSlider(dialog.get(), 1019);
  // The bound 0.004 is written as "0.00", which reads back below the range.
  edit->SetRealRange(0.004, 1.0, 1, "%.2f");
  edit->clear();
  services.beeps = 0;
  Type("0");
  EXPECT_EQ(edit->text(), "0.00");
  EXPECT_EQ(slider->value(), 0);
  EXPECT_EQ(services.beeps, 1);
}

TEST_F(SmartEditTest, BadRealFormatsFallBack) {
  edit->LinkSlider(dialog.get(), 1019);
  edit->SetRealRange(0.0, 10.0, 1, "%s%s%n");
  ASSERT_TRUE(edit->SetRealValue(2.5));
  EXPECT_EQ(edit->text(), "2.5");
  edit->SetFormat(nullptr);
  ASSERT_TRUE(edit->SetRealValue(3.0));
  EXPECT_EQ(edit->text(), "3");
}

TEST_F(SmartEditTest, DestroyedSliderIsForgotten) {
  LinkInteger(1, 10);
  delete slider;
  edit->setText("50");  // would clamp with a slider; now nothing follows
  EXPECT_EQ(edit->text(), "50");
  EXPECT_FALSE(edit->SyncSlider());
}

namespace {

// A dialog built like a template, with plain edits, whose initialisation
// attaches a numeric edit to one of them by hand; with or without a layout.
class HandAttachDialog : public QDialog {
 public:
  explicit HandAttachDialog(bool laidOut) {
    QVBoxLayout* layout = laidOut ? new QVBoxLayout(this) : nullptr;
    const auto add = [&](QWidget* item, const char* name, int y) {
      item->setObjectName(name);
      item->setGeometry(10, y, 100, 22);
      if (layout) layout->addWidget(item);
    };
    add(first = new QLineEdit(this), "edit1000", 10);
    plain = new QLineEdit(QStringLiteral("12"), this);
    plain->setMaxLength(4);
    plain->setToolTip(QStringLiteral("count"));
    add(plain, "edit1001", 40);
    add(last = new QLineEdit(this), "edit1002", 70);
    add(new QPushButton(QStringLiteral("OK"), this), "button1003", 100);
    resize(200, 140);
  }

  // Attaches the pending edit; the dialog owns it once attached.
  bool Attach(int id, WORD mask) {
    if (!pending->SubclassEdit(id, this, mask)) return false;
    edit = pending.release();
    return true;
  }

  std::unique_ptr<CSmartEdit> pending = std::make_unique<CSmartEdit>();
  CSmartEdit* edit = nullptr;
  QLineEdit* first = nullptr;
  QPointer<QLineEdit> plain;
  QLineEdit* last = nullptr;
};

}  // namespace

TEST(SmartEditSubclass, TheEditTakesThePlaceOfThePlainOneAndFiltersTyping) {
  for (const bool laidOut : {true, false}) {
    SCOPED_TRACE(laidOut ? "layout" : "fixed geometry");
    ScriptedServices services;
    HandAttachDialog dlg(laidOut);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QRect place = dlg.plain->geometry();

    ASSERT_TRUE(dlg.Attach(1001, CSmartEdit::InputDigits));
    CSmartEdit* edit = dlg.edit;
    EXPECT_TRUE(dlg.plain.isNull());
    EXPECT_EQ(CSmartEdit::FindItem(&dlg, 1001), edit);
    EXPECT_EQ(dlg.findChildren<QLineEdit*>(QStringLiteral("edit1001")).size(), 1);
    EXPECT_EQ(edit->parentWidget(), &dlg);
    EXPECT_EQ(edit->GetCharMask(), CSmartEdit::InputDigits);
    EXPECT_EQ(edit->text(), "12");
    EXPECT_EQ(edit->maxLength(), 4);
    EXPECT_EQ(edit->toolTip(), "count");
    EXPECT_TRUE(edit->isVisible());
    if (laidOut) {
      EXPECT_EQ(dlg.layout()->indexOf(edit), 1);
      EXPECT_EQ(dlg.layout()->count(), 4);
    } else {
      EXPECT_EQ(edit->geometry(), place);
    }
    // Tab goes from the edit before to this one and on to the edit after.
    EXPECT_EQ(dlg.first->nextInFocusChain(), edit);
    EXPECT_EQ(edit->nextInFocusChain(), dlg.last);

    edit->setFocus();
    edit->end(false);
    QTest::keyClicks(edit, "a3.4");
    EXPECT_EQ(edit->text(), "1234");
    EXPECT_EQ(services.beeps, 2);
  }
}

TEST(SmartEditSubclass, NothingToAttachToReturnsFalseButSetsTheMask) {
  struct Case {
    const char* what;
    int id;
  } cases[] = {{"no item of that id", 1009}, {"an item that is no edit", 1003}};
  for (const Case& c : cases) {
    HandAttachDialog dlg(true);
    EXPECT_FALSE(dlg.Attach(c.id, CSmartEdit::InputHex)) << c.what;
    EXPECT_EQ(dlg.pending->GetCharMask(), CSmartEdit::InputHex) << c.what;
    EXPECT_EQ(dlg.pending->parentWidget(), nullptr) << c.what;
    EXPECT_FALSE(dlg.plain.isNull()) << c.what;
    EXPECT_EQ(dlg.layout()->count(), 4) << c.what;
  }

  // An attached edit does not move to another item, and an item another
  // edit has taken is not taken again.
  HandAttachDialog dlg(true);
  ASSERT_TRUE(dlg.Attach(1001, CSmartEdit::InputDigits));
  EXPECT_FALSE(dlg.edit->SubclassEdit(1002, &dlg, CSmartEdit::InputDigits));
  EXPECT_EQ(CSmartEdit::FindItem(&dlg, 1001), dlg.edit);
  CSmartEdit second;
  EXPECT_FALSE(second.SubclassEdit(1001, &dlg, CSmartEdit::InputDigits));
  EXPECT_EQ(second.parentWidget(), nullptr);
  EXPECT_EQ(CSmartEdit::FindItem(&dlg, 1001), dlg.edit);
}
