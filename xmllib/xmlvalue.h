#pragma once
// Text forms of the typed node values, always in the "C" locale.
// Writing: "%d", "%lld", "%lu", "%f" (of the value as a double) and "%e".
// Reading never fails: leading blanks are skipped, the number stops at the
// first character that does not fit, text without a number gives 0, and a
// number out of range clamps to the type's limit (the unsigned reader also
// takes a minus sign and wraps the magnitude, as strtoul does).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pxtypes.h"

// The text a value is written as: "1"/"0", "%d", "%lld", "%f" (of the float
// as a double), "%e", "%lu".
std::string XmlValueText(bool value);
std::string XmlValueText(int value);
std::string XmlValueText(int64_t value);
std::string XmlValueText(float value);
std::string XmlValueText(double value);
std::string XmlValueText(DWORD value);

// The number a text reads as (T is int, int64_t, float, double or DWORD).
template <typename T>
T XmlParseValue(std::string_view text);
template <>
int XmlParseValue<int>(std::string_view text);
template <>
int64_t XmlParseValue<int64_t>(std::string_view text);
template <>
float XmlParseValue<float>(std::string_view text);
template <>
double XmlParseValue<double>(std::string_view text);
template <>
DWORD XmlParseValue<DWORD>(std::string_view text);
