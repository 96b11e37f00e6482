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

std::string XmlFormatInt(int64_t value);
std::string XmlFormatUnsigned(DWORD value);
std::string XmlFormatFixed(double value);       // "%f"
std::string XmlFormatScientific(double value);  // "%e"

int XmlParseInt(std::string_view text);
int64_t XmlParseInt64(std::string_view text);
DWORD XmlParseUnsigned(std::string_view text);
double XmlParseDouble(std::string_view text);
float XmlParseFloat(std::string_view text);
