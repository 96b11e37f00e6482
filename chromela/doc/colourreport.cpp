// The colour-usage report, written through the XML layer.

#include "chromela/doc/colourreport.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

#include "chromela/doc/chromeladoc.h"
#include "xmllib/xml.h"

namespace {

// One palette entry's pixels among the regions.
struct ColourUse {
  RGBQUAD colour{};
  int64_t pixels = 0;
};

// One cell of a report row: a td holding a centred div.
struct ReportCell {
  CXmlNode td;
  CXmlNode div;
};

ReportCell AppendCell(CXmlNode& row) {
  ReportCell cell{CXmlNode(row.NewChild("td")), CXmlNode()};
  cell.div = cell.td.NewChild("div");
  cell.div.SetAttribute("align", "center");
  return cell;
}

}  // namespace

std::string ColourShareText(int64_t count, int64_t total) {
  const float share = float(count) / float(total) * 100.0f;
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text - 1, double(share), std::chars_format::fixed, 2);
  if (end.ec != std::errc()) return "%";
  *end.ptr = '%';
  return std::string(text, end.ptr + 1);
}

ExportResult CChromelaDoc::ExportColourReport(const std::string& templatePath, const std::string& path,
                                              std::string* error) {
  const auto failed = [error](std::string why) {
    if (error) *error = std::move(why);
    return ExportResult::Failed;
  };
  PxImage* source = m_pSourceImage.get();
  if (!source || !source->IsValid()) return ExportResult::NothingToExport;
  if (m_EffectImage.GetPaletteUsedClrCount() == 0) return failed("the effect picture has no palette colours in use");

  // Every index the nearest-colour search can give has its entry, so a
  // colour past the used count still gets its own row.
  std::array<ColourUse, 256> uses{};
  int64_t total = 0;
  PxArea** areas = nullptr;
  const int count = source->GetAreaList(areas);
  for (int i = 0; i < count; ++i) {
    const BYTE index = m_EffectImage.GetNearestIndex(areas[i]->m_Color);
    const int64_t pixels = int64_t(areas[i]->GetAreaPtList().size());
    uses[index].pixels += pixels;
    uses[index].colour = m_EffectImage.GetPaletteColor(index);
    total += pixels;
  }

  CXml xml;
  if (!xml.Open(templatePath.c_str()))
    return failed("the template " + templatePath + " cannot be read: " + xml.GetLastError());
  CXmlNode root(xml.GetRoot());
  CXmlNode body(root.GetChild("body", TRUE));
  CXmlNodes sections(body.GetChildren());
  for (LONG s = 0; s < sections.GetCount(); ++s) {
    CXmlNode section(sections[s]);
    if (section.GetAttribute("tname", "") != "调色板") continue;
    CXmlNode table(section.GetChild("table", TRUE));
    for (int index = 0; index < int(uses.size()); ++index) {
      const ColourUse& use = uses[size_t(index)];
      if (use.pixels == 0) continue;
      const std::string code = HexColourCode(use.colour);
      CXmlNode row(table.NewChild("tr"));
      AppendCell(row).div.SetValue(index + 1);
      AppendCell(row).td.SetAttribute("bgcolor", code.c_str());
      AppendCell(row).div.SetValue(code.c_str());
      AppendCell(row).div.SetValue(ColourShareText(use.pixels, total).c_str());
    }
  }
  if (xml.Save(path.c_str())) return ExportResult::Written;
  return failed(xml.GetLastError());
}
