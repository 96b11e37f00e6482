// The SVG outline sheet, written through the XML layer.

#include "chromela/doc/svgwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/settings.h"
#include "xmllib/xml.h"

namespace {

bool IsPenUp(const POINT& p) { return p.x < 0 && p.y < 0; }

// x raised to 0, then lowered to the last column a text of this size may start in.
int ClampTextX(int64_t x, int size, int width) {
  x = std::max<int64_t>(x, 0);
  return int(std::min<int64_t>(x, int64_t(width) - size / 2 - 1));
}

// y raised to the size, then lowered to the last baseline above the bottom.
int ClampTextY(int64_t y, int size, int height) {
  y = std::max<int64_t>(y, size);
  return int(std::min<int64_t>(y, int64_t(height) - size - 1));
}

void AppendText(CXmlNode& svg, const SvgTextPlace& place, int64_t number, const std::string& fill) {
  CXmlNode text(svg.NewChild("text"));
  text.SetAttribute("x", place.x);
  text.SetAttribute("y", place.y);
  text.SetAttribute("style", ("font-size:" + std::to_string(place.size) + ";").c_str());
  text.SetAttribute("fill", fill.c_str());
  text.SetValue(std::to_string(number).c_str());
}

// Nearest whole pixel, held within what a text place can take.
int64_t RoundToPixel(double v) {
  constexpr double kLimit = 1e15;
  if (!(v > -kLimit)) return int64_t(-kLimit);
  if (!(v < kLimit)) return int64_t(kLimit);
  return std::llround(v);
}

std::string Pixels(int value) { return std::to_string(value) + "px"; }

void AppendCoordinates(std::string& data, const POINT& p, int height) {
  data += std::to_string(p.x);
  data += ' ';
  data += std::to_string(int64_t(height) - p.y);
  data += ' ';
}

}  // namespace

SvgTextPlace PlaceSvgRegionNumber(POINT centre, DWORD radius, int width, int height) {
  const int64_t half = radius / 2;
  int64_t size = half;
  if (size < LabelSizeMin) size = LabelSizeMin;
  if (size > LabelSizeMax) size = LabelSizeMax;
  const int s = int(size);
  return {ClampTextX(int64_t(centre.x) - half, s, width),
          ClampTextY(int64_t(height) - centre.y + half, s, height), s};
}

SvgTextPlace PlaceSvgHandLabel(const AppendIndex& label, int width, int height) {
  int size = label.size;
  if (size < LabelSizeMin) size = LabelSizeMin;
  if (label.size > LabelSizeMax) size = LabelSizeMax;
  // The sheet counts whole pixels: the place to the nearest one.
  return {ClampTextX(RoundToPixel(label.x), size, width),
          ClampTextY(RoundToPixel(double(height) - label.y), size, height), size};
}

std::string CChromelaDoc::BuildSvgPath(PxEdgeChain& segment, int height) {
  const int n = int(std::min<size_t>(segment.size(), INT32_MAX));
  const size_t step = size_t(GetPathSampleStep(n));
  PxEdgeChain kept;
  ThinSegment(segment, int(step), kept);
  segment.clear();
  if (kept.empty()) return {};

  std::string data = "M ";
  AppendCoordinates(data, kept[0], height);
  size_t next = 1;
  // Pairs of kept points as quadratic curves (control point, end point).
  for (size_t q = (kept.size() - 1) / step; q > 0 && kept.size() - next >= 2; --q) {
    data += "Q ";
    AppendCoordinates(data, kept[next], height);
    AppendCoordinates(data, kept[next + 1], height);
    next += 2;
  }
  for (; next < kept.size(); ++next) {
    data += "L ";
    AppendCoordinates(data, kept[next], height);
  }
  return data;
}

ExportResult CChromelaDoc::WriteSvg(const std::string& path, std::string* error) {
  PxImage* source = m_pSourceImage.get();
  if (!source || !source->IsValid()) return ExportResult::NothingToExport;
  const int width = int(source->GetWidth());
  const int height = int(source->GetHeight());

  CXml xml;
  xml.LoadXml(kSvgStartText);
  CXmlNode svg(xml.GetRoot());
  if (svg.GetName() == "svg") {
    svg.SetAttribute("width", width);
    svg.SetAttribute("height", height);
    CXmlNode(svg.NewChild("title")).SetValue("数字油画");
    {
      CXmlNode rect(svg.NewChild("rect"));
      const std::string one = Pixels(1);
      rect.SetAttribute("x", one.c_str());
      rect.SetAttribute("y", one.c_str());
      rect.SetAttribute("width", Pixels(width - 1).c_str());
      rect.SetAttribute("height", Pixels(height - 1).c_str());
      rect.SetAttribute("style", "stroke: blue; stroke-opacity: 1; stroke-width: 1; fill:none");
    }

    PxArea** areas = nullptr;
    const int count = source->GetAreaList(areas);
    const std::string outlineStyle =
        "stroke:" + HexColourCode(OutlineColour) + "; stroke-width: 0.2; stroke-opacity: 1; fill:none";
    PxEdgeChain segment;
    const auto appendPath = [&] {
      CXmlNode pathNode(svg.NewChild("path"));
      pathNode.SetAttribute("d", BuildSvgPath(segment, height).c_str());
      pathNode.SetAttribute("style", outlineStyle.c_str());
    };
    for (int i = 0; i < count; ++i) {
      for (const PxEdgeChain& chain : areas[i]->GetEdgeList()) {
        for (const POINT& p : chain) {
          // Every pen-up ends a segment, an empty one too.
          if (IsPenUp(p))
            appendPath();
          else
            segment.push_back(p);
        }
        if (!segment.empty()) appendPath();
      }
    }

    const std::string fill = HexColourCode(LabelColour);
    for (int i = 0; i < count; ++i) {
      POINT centre;
      DWORD radius;
      areas[i]->GetCenter(centre, radius);
      const int number = m_EffectImage.GetNearestIndex(areas[i]->m_Color) + 1;
      AppendText(svg, PlaceSvgRegionNumber(centre, radius, width, height), number, fill);
    }
    for (const AppendIndex& label : m_AppendIndexes)
      AppendText(svg, PlaceSvgHandLabel(label, width, height), int64_t(label.paletteIndex) + 1, fill);
  }
  if (xml.Save(path.c_str())) return ExportResult::Written;
  if (error) *error = xml.GetLastError();
  return ExportResult::Failed;
}
