#include "xmllib/xmlvalue.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Leading blanks and one optional sign; returns the index after them.
size_t SkipBlanksAndSign(std::string_view text, bool& negative) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  return i;
}

struct ScannedInteger {
  bool negative = false;
  uint64_t magnitude = 0;  // saturates at the uint64 limit
};

ScannedInteger ScanInteger(std::string_view text) {
  ScannedInteger r;
  size_t i = SkipBlanksAndSign(text, r.negative);
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    const unsigned d = static_cast<unsigned>(text[i] - '0');
    r.magnitude = r.magnitude > (kMax - d) / 10 ? kMax : r.magnitude * 10 + d;
  }
  return r;
}

// from_chars leaves an out-of-range value alone; decide between overflow and
// underflow from the decimal exponent of the first significant digit.
bool DecimalTextOverflows(const char* first, const char* last) {
  int64_t significantIntDigits = 0;
  int64_t zerosAfterPoint = 0;
  bool seenNonZero = false;
  const char* p = first;
  for (; p < last && IsDigit(*p); ++p) {
    if (*p != '0' || seenNonZero) {
      seenNonZero = true;
      ++significantIntDigits;
    }
  }
  if (p < last && *p == '.') {
    for (++p; p < last && IsDigit(*p); ++p) {
      if (!seenNonZero) {
        if (*p == '0')
          ++zerosAfterPoint;
        else
          seenNonZero = true;
      }
    }
  }
  int64_t exponent = significantIntDigits > 0 ? significantIntDigits - 1 : -(zerosAfterPoint + 1);
  if (p < last && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int64_t e = 0;
    for (; p < last && IsDigit(*p); ++p) e = std::min<int64_t>(e * 10 + (*p - '0'), 1000000000);
    exponent += negative ? -e : e;
  }
  return exponent > 0;
}

std::string FormatDouble(double value, std::chars_format format) {
  char buf[512];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, format, 6);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

template <typename Integer>
std::string FormatInteger(Integer value) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string XmlValueText(bool value) { return value ? "1" : "0"; }
std::string XmlValueText(int value) { return FormatInteger(value); }
std::string XmlValueText(int64_t value) { return FormatInteger(value); }
std::string XmlValueText(DWORD value) { return FormatInteger(value); }
std::string XmlValueText(float value) {
  return FormatDouble(static_cast<double>(value), std::chars_format::fixed);
}
std::string XmlValueText(double value) {
  return FormatDouble(value, std::chars_format::scientific);
}

template <>
int64_t XmlParseValue<int64_t>(std::string_view text) {
  const ScannedInteger s = ScanInteger(text);
  constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (!s.negative)
    return s.magnitude > kMaxPositive ? std::numeric_limits<int64_t>::max()
                                      : static_cast<int64_t>(s.magnitude);
  if (s.magnitude > kMaxPositive) return std::numeric_limits<int64_t>::min();
  return -static_cast<int64_t>(s.magnitude);
}

template <>
int XmlParseValue<int>(std::string_view text) {
  const int64_t v = XmlParseValue<int64_t>(text);
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

template <>
DWORD XmlParseValue<DWORD>(std::string_view text) {
  const ScannedInteger s = ScanInteger(text);
  if (s.magnitude > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  const DWORD m = static_cast<DWORD>(s.magnitude);
  return s.negative ? static_cast<DWORD>(0u - m) : m;
}

template <>
double XmlParseValue<double>(std::string_view text) {
  bool negative = false;
  const size_t i = SkipBlanksAndSign(text, negative);
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return 0.0;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  double value = 0.0;
  const auto r = std::from_chars(first, last, value, std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) return 0.0;
  if (r.ec == std::errc::result_out_of_range)
    value = DecimalTextOverflows(first, r.ptr) ? HUGE_VAL : 0.0;
  return negative ? -value : value;
}

template <>
float XmlParseValue<float>(std::string_view text) {
  const double d = XmlParseValue<double>(text);
  // Halfway between FLT_MAX and the next power of two rounds to infinity.
  constexpr double kFloatOverflow = 340282356779733661637539395458142568448.0;
  if (d >= kFloatOverflow) return std::numeric_limits<float>::infinity();
  if (d <= -kFloatOverflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}
