#pragma once
// Numbers read from and written into edit fields, always in the "C" locale.
// Reading takes the leading number of a text as the C library's atoi and
// atof do, but never overflows: an integer saturates at the int limits, a
// real that is not a number reads as 0. Writing goes through a printf format
// that is checked first; a format that does not hold exactly one conversion
// of the right kind is replaced by "%d" or "%g".

#include <string>
#include <string_view>

int LeadingInt(std::string_view text);
double LeadingReal(std::string_view text);

std::string FormatInt(std::string_view format, int value);
std::string FormatReal(std::string_view format, double value);
