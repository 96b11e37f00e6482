#include "chromela/ui/dataexchange.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <cfloat>
#include <climits>
#include <memory>

#include "chromela/ui/scripteduiservices.h"
#include "uitest.h"

namespace {

TEST(DialogNumberTest, UnsignedParsesLikeTheFrameworkButRefusesASign) {
  struct Case {
    const char* text;
    std::optional<UINT> value;
  } cases[] = {
      {"0", 0u},          {"42", 42u},           {" 7 ", 7u},           {"+5", 5u},
      {"-1", std::nullopt}, {"-0", std::nullopt}, {"", std::nullopt},    {"1.5", std::nullopt},
      {"1e3", std::nullopt}, {"12abc", std::nullopt}, {"4294967295", UINT_MAX}, {"99999999999", UINT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDialogUInt(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(DialogNumberTest, FloatsAreDecimalFiniteAndInTheFloatRange) {
  struct Case {
    const char* text;
    std::optional<float> value;
  } cases[] = {
      {"1", 1.0f},          {" 2.5 ", 2.5f},        {"1e3", 1000.0f},      {"-0.5", -0.5f},
      {".5", 0.5f},         {"5.", 5.0f},           {"+3", 3.0f},          {"3.4e38", 3.4e38f},
      {"", std::nullopt},   {".", std::nullopt},    {"1,5", std::nullopt}, {"abc", std::nullopt},
      {"1e", std::nullopt}, {"+-1", std::nullopt},  {"--1", std::nullopt}, {"1 2", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x10", std::nullopt}, {"1e39", std::nullopt},
      {"-1e39", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDialogFloat(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(DialogNumberTest, FloatsShowSixSignificantDigits) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {300.0f, "300"}, {33.333333f, "33.3333"}, {17.6385f, "17.6385"}, {0.1f, "0.1"},
      {1e7f, "1e+07"}, {65535.0f, "65535"},     {-2.5f, "-2.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDialogFloat(c.value), QString::fromUtf8(c.text)) << c.text;
}

TEST(DialogNumberTest, PictureSizesFitTheMemoryLimitOfA24BitPicture) {
  struct Case {
    uint64_t width, height;
    bool fits;
  } cases[] = {
      {65535, 1, true},     {1, 65535, true},       {9000, 9000, true},  {10000, 10000, false},
      {65535, 65535, false}, {65535, 1365, true},   {65535, 1366, false}, {0x80000000ull, 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(PictureSizeFits(c.width, c.height), c.fits) << c.width << "x" << c.height;
}

TEST(DialogNumberTest, RangeMessagesNameTheBounds) {
  EXPECT_EQ(IntRangeMessage(2, 100), QStringLiteral("请输入一个介于 2 和 100 之间的整数。"));
  EXPECT_EQ(RealRangeMessage(1, 65535), QStringLiteral("请输入一个介于 1 和 65535 之间的数字。"));
}

// A window with three edits and a check box exchanged with four fields.
class DataExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    for (QLineEdit*& e : edits) e = new QLineEdit(window.get());
    box = new QCheckBox(window.get());
    window->show();
  }

  // ints (range 2..256), unsigned, float (range 1..65535), check.
  bool Exchange(bool save) {
    CDataExchange dx(save);
    dx.Text(edits[0], number);
    dx.MinMax(number, 2, 256);
    dx.Text(edits[1], count);
    dx.Text(edits[2], size);
    dx.MinMax(size, 1.0f, 65535.0f);
    dx.Check(box, checked);
    return !dx.Failed();
  }

  ScriptedUiServices ui;
  std::unique_ptr<QWidget> window;
  QLineEdit* edits[3] = {};
  QCheckBox* box = nullptr;
  int number = 7;
  UINT count = 3;
  float size = 2.5f;
  BOOL checked = TRUE;
};

TEST_F(DataExchangeTest, LoadingWritesEveryFieldEvenOutOfRange) {
  number = 300;
  EXPECT_TRUE(Exchange(false));
  EXPECT_EQ(edits[0]->text(), "300");
  EXPECT_EQ(edits[1]->text(), "3");
  EXPECT_EQ(edits[2]->text(), "2.5");
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DataExchangeTest, SavingReadsEveryField) {
  edits[0]->setText(" 256 ");
  edits[1]->setText("0");
  edits[2]->setText("1e3");
  box->setChecked(false);
  EXPECT_TRUE(Exchange(true));
  EXPECT_EQ(number, 256);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(size, 1000.0f);
  EXPECT_EQ(checked, FALSE);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DataExchangeTest, ARefusedTextStopsTheExchangeAtItsEdit) {
  struct Case {
    const char* texts[3];
    int failing;
    QString message;
  } cases[] = {
      {{"x", "1", "1"}, 0, ParseIntMessage()},
      {{"1", "1", "1"}, 0, IntRangeMessage(2, 256)},
      {{"257", "1", "1"}, 0, IntRangeMessage(2, 256)},
      {{"2", "-1", "1"}, 1, ParseUIntMessage()},
      {{"2", "", "1"}, 1, ParseUIntMessage()},
      {{"2", "1", "1,5"}, 2, ParseRealMessage()},
      {{"2", "1", "0.5"}, 2, RealRangeMessage(1, 65535)},
      {{"2", "1", "65535.5"}, 2, RealRangeMessage(1, 65535)},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) edits[i]->setText(QString::fromUtf8(c.texts[i]));
    box->setChecked(false);
    number = 7, count = 3, size = 2.5f, checked = TRUE;
    edits[(c.failing + 1) % 3]->setFocus();
    ui.messages.clear();

    EXPECT_FALSE(Exchange(true)) << c.failing;
    ASSERT_EQ(ui.messages.size(), 1u) << c.failing;
    EXPECT_EQ(ui.messages[0].text, c.message);
    EXPECT_EQ(ui.messages[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(window->focusWidget(), edits[c.failing]);
    EXPECT_EQ(edits[c.failing]->selectedText(), edits[c.failing]->text());
    // Nothing after the failing field is read.
    EXPECT_EQ(checked, TRUE);
    if (c.failing < 2) {
      EXPECT_EQ(size, 2.5f);
    }
  }
}

}  // namespace
