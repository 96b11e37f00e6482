#include "controls/numbertext.h"

#include <locale.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Switches this thread to the "C" locale for the lifetime of the object.
class CLocaleScope {
 public:
  CLocaleScope() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    old_ = c ? uselocale(c) : static_cast<locale_t>(nullptr);
  }
  ~CLocaleScope() {
    if (old_) uselocale(old_);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t old_;
};

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

enum class ConvKind { Int, Real };

// True when fmt holds exactly one conversion of the given kind, with at most
// three digits of width and of precision and no '*', besides any "%%".
bool FormatFits(std::string_view fmt, ConvKind kind) {
  int conversions = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] == '\0') return false;
    if (fmt[i] != '%') continue;
    if (++i >= fmt.size()) return false;
    if (fmt[i] == '%') continue;
    while (i < fmt.size() && std::string_view("-+ #0").find(fmt[i]) != std::string_view::npos) ++i;
    int digits = 0;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') ++i, ++digits;
    if (digits > 3) return false;
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      digits = 0;
      while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') ++i, ++digits;
      if (digits > 3) return false;
    }
    if (i < fmt.size() && kind == ConvKind::Real && fmt[i] == 'l') ++i;  // "%lf" means a double too
    if (i >= fmt.size()) return false;
    const std::string_view allowed = kind == ConvKind::Int ? "diuoxX" : "fFeEgGaA";
    if (allowed.find(fmt[i]) == std::string_view::npos) return false;
    ++conversions;
  }
  return conversions == 1;
}

template <class T>
std::string Format(const std::string& fmt, T value) {
  CLocaleScope c;
  const int n = std::snprintf(nullptr, 0, fmt.c_str(), value);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), fmt.c_str(), value);
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

int LeadingInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) {
      v = static_cast<long long>(INT_MAX) + 1;  // saturated; the sign decides below
    }
  }
  if (negative) return v > INT_MAX ? INT_MIN : static_cast<int>(-v);
  return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

double LeadingReal(std::string_view text) {
  const std::string s(text.substr(0, text.find('\0')));
  CLocaleScope c;
  const double v = std::strtod(s.c_str(), nullptr);
  return std::isnan(v) ? 0.0 : v;
}

std::string FormatInt(std::string_view format, int value) {
  return Format(FormatFits(format, ConvKind::Int) ? std::string(format) : std::string("%d"), value);
}

std::string FormatReal(std::string_view format, double value) {
  return Format(FormatFits(format, ConvKind::Real) ? std::string(format) : std::string("%g"), value);
}
