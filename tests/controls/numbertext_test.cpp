#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>

#include "controls/numbertext.h"

TEST(NumberText, LeadingIntReadsLikeAtoiAndSaturates) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"", 0},         {"abc", 0},          {"12abc", 12},        {"  \t42", 42},
      {"-17", -17},    {"+5", 5},           {"- 5", 0},           {"007", 7},
      {"2147483647", INT_MAX},              {"2147483648", INT_MAX},
      {"-2147483648", INT_MIN},             {"-2147483649", INT_MIN},
      {"99999999999999999999999", INT_MAX}, {"-99999999999999999999999", INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(LeadingInt(c.text), c.value) << c.text;
}

TEST(NumberText, LeadingRealReadsLikeAtofWithoutNaN) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"", 0.0},   {"x", 0.0},    {"1.5abc", 1.5}, {" -2.25", -2.25}, {"1e2", 100.0},
      {"1e", 1.0}, {"-", 0.0},    {".", 0.0},      {"nan", 0.0},      {"-nan(1)", 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(LeadingReal(c.text), c.value) << c.text;
  EXPECT_TRUE(std::isinf(LeadingReal("1e999")));
  EXPECT_TRUE(std::isinf(LeadingReal("-inf")));
}

TEST(NumberText, NumbersUseTheCLocaleWhateverTheProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  // A locale with a decimal comma, when the machine has one.
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  EXPECT_EQ(FormatReal("%.2f", 1.5), "1.50");
  EXPECT_DOUBLE_EQ(LeadingReal("1.25"), 1.25);
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!comma) GTEST_LOG_(INFO) << "no de_DE locale here; checked in the C locale only";
}

TEST(NumberText, FormatsCheckTheCallersFormat) {
  struct Case {
    const char* format;
    double value;
    const char* text;
  } reals[] = {
      {"%.2f", 1.0, "1.00"},         {"%6.1f", 2.5, "   2.5"},  {"%lf", 0.5, "0.500000"},
      {"%.1f%%", 12.34, "12.3%"},    {"x=%g", 3.0, "x=3"},      {"%s", 1.0, "1"},
      {"%d", 1.0, "1"},              {"%f %f", 1.0, "1"},       {"no conversion", 2.0, "2"},
      {"%*f", 1.0, "1"},             {"%5000f", 1.0, "1"},      {"%n", 1.0, "1"},
      {"%", 1.0, "1"},               {"%.2Lf", 1.0, "1"},
  };
  for (const Case& c : reals) EXPECT_EQ(FormatReal(c.format, c.value), c.text) << c.format;

  EXPECT_EQ(FormatInt("%d", -42), "-42");
  EXPECT_EQ(FormatInt("%03d", 7), "007");
  EXPECT_EQ(FormatInt("%x", 255), "ff");
  EXPECT_EQ(FormatInt("%s", 5), "5");
  EXPECT_EQ(FormatInt("%f", 5), "5");
  EXPECT_EQ(FormatInt("%ld", 5), "5");
  EXPECT_EQ(FormatInt("", 5), "5");
  // Long results are not cut.
  EXPECT_EQ(FormatReal("%.300f", 1.0).size(), 302u);
}
