#pragma once
// The colour-usage report: CChromelaDoc::ExportColourReport (colourreport.cpp)
// fills a template document with one table row per palette colour in use.
//
// Template rules: the document element has a child "body"; among the child
// elements of body, the one whose attribute "tname" is "调色板" gets the rows
// appended to its first child "table" (one is added when missing). Every
// other part of the template is saved unchanged.

#include <cstdint>
#include <string>

// The name the template has in the program's folder and in the data folder.
inline constexpr const char* kColourReportTemplate = "report/01.xml";

// Share of count in total as the report writes it: "%.2f%%" of the ratio in
// single precision times 100, in the "C" locale.
std::string ColourShareText(int64_t count, int64_t total);
