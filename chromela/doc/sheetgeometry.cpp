// The outline sheet's geometry: outline segments thinned and flipped, region
// numbers sized and placed, hand labels, all as a display list.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/settings.h"
#include "imagelib/regions/pxarea.h"
#include "imagelib/regions/rowbands.h"

namespace {

// A pen-up marker ends one drawn segment.
bool IsPenUp(POINT p) { return p.x < 0 && p.y < 0; }

// Sheet row of a picture row: h - y (not h - 1 - y), held within LONG.
LONG FlipY(LONG h, LONG y) {
  const int64_t flipped = int64_t(h) - y;
  if (flipped > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  if (flipped < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
  return LONG(flipped);
}

// Truncates toward zero; values outside int (or not numbers) give 0.
int TruncToInt(double v) {
  if (!(std::fabs(v) < double(std::numeric_limits<int>::max()))) return 0;
  return static_cast<int>(v);
}

// Number size from the label radius: half the radius within the limits.
// The upper test reads r / 2 itself, so with LabelSizeMin above
// LabelSizeMax every number is one of the two.
int RegionNumberSize(DWORD radius) {
  const int64_t half = radius / 2;
  int64_t size = half;
  if (size < LabelSizeMin) size = LabelSizeMin;
  if (half > LabelSizeMax) size = LabelSizeMax;
  return static_cast<int>(size);
}

// A hand label's typed size within the limits, the upper one last.
int HandLabelSize(int typed) {
  int size = typed;
  if (size < LabelSizeMin) size = LabelSizeMin;
  if (size > LabelSizeMax) size = LabelSizeMax;
  return size;
}

// Line heights, truncated, asked once per size within one drawing.
class FontHeights {
 public:
  explicit FontHeights(const SheetFontMetrics& metrics) : m_Metrics(metrics) {}
  int operator()(int emSize) {
    auto [it, added] = m_Heights.try_emplace(emSize, 0);
    if (added) it->second = TruncToInt(m_Metrics.FontHeight(emSize));
    return it->second;
  }

 private:
  const SheetFontMetrics& m_Metrics;
  std::unordered_map<int, int> m_Heights;
};

}  // namespace

int CChromelaDoc::KeepPercentInRange(int percent) {
  if (percent == 0) return 30;
  if (percent > 100) return 100;
  return percent;
}

void CChromelaDoc::SetKeepPercent(int percent) { m_nKeepPercent = KeepPercentInRange(percent); }

int CChromelaDoc::GetPathSampleStep(int n) const {
  // Read only: the worker calls this while the user-interface thread may
  // read the field; a value out of range is put right where it is set.
  const int k = KeepPercentInRange(m_nKeepPercent);
  const int kept = TruncToInt(double(n) * k / 100.0);
  return kept > 2 ? n / kept : 2;
}

void CChromelaDoc::ThinSegment(std::span<const POINT> segment, int step, std::vector<POINT>& kept) {
  kept.clear();
  if (segment.empty()) return;
  if (step < 1) step = 1;
  for (size_t i = 0; i < segment.size(); i += size_t(step)) kept.push_back(segment[i]);
  // The last point ends the curve wherever the step falls.
  if ((segment.size() - 1) % size_t(step) != 0) kept.push_back(segment.back());
}

bool CChromelaDoc::DrawSheet(SheetDisplayList& list, bool omitNumbers, float scaleX, float scaleY,
                             const SheetFontMetrics& metrics) {
  list = SheetDisplayList{};
  const PxImage* source = m_pSourceImage.get();
  if (!source || !source->IsValid()) return false;
  if (!(scaleX > 0.0f && scaleY > 0.0f && std::isfinite(scaleX) && std::isfinite(scaleY)))
    return false;

  const LONG w = LONG(source->GetWidth());
  const LONG h = LONG(source->GetHeight());
  list.scaleX = scaleX;
  list.scaleY = scaleY;
  list.groundWidth = TruncToInt(float(w) * scaleX);
  list.groundHeight = TruncToInt(float(h) * scaleY);

  FontHeights fontHeight(metrics);
  auto addText = [&](int64_t number, double x, double y, int emSize) {
    list.items.emplace_back(
        SheetText{std::to_string(number), float(x), float(y), emSize, LabelColour});
  };

  PxArea** areas = nullptr;
  const int count = source->GetAreaList(areas);
  const size_t regions = count > 0 ? size_t(count) : 0;

  // The numbers: each region's centre and size on every core, then the
  // palette entries on this thread (the effect picture keeps its last
  // answer), asked once a colour, and the line heights once a size.
  struct Label {
    POINT centre{};
    int size = 0;
    int number = 0;
    int fontHeight = 0;
  };
  std::vector<Label> labels(omitNumbers ? 0 : regions);
  RunInRowBands(labels.size(), 64, [&](size_t first, size_t last) {
    for (size_t i = first; i < last; ++i) {
      if (!areas[i]) continue;
      DWORD radius = 0;
      areas[i]->GetCenter(labels[i].centre, radius);
      labels[i].size = RegionNumberSize(radius);
    }
  });
  std::unordered_map<uint32_t, int> numbers;
  const PxArea* last = nullptr;
  for (size_t i = 0; i < labels.size(); ++i) {
    if (!areas[i]) continue;
    last = areas[i];
    const RGBQUAD c = areas[i]->m_Color;
    const uint32_t key = uint32_t(c.rgbBlue) | uint32_t(c.rgbGreen) << 8 |
                         uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbReserved) << 24;
    auto [it, added] = numbers.try_emplace(key, 0);
    if (added) it->second = m_EffectImage.GetNearestIndex(c) + 1;
    labels[i].number = it->second;
    labels[i].fontHeight = fontHeight(labels[i].size);
  }
  // The picture's last answer is that for the last region, as when each
  // region asked.
  if (last) m_EffectImage.GetNearestIndex(last->m_Color);

  // Each region's items, in ranges of the list on every core, joined in
  // list order.
  constexpr size_t kRanges = 64;
  std::vector<std::vector<SheetItem>> parts(std::min(kRanges, regions));
  std::atomic<bool> outOfMemory{false};
  const float penWidth = 1.0f / scaleX;  // one device pixel wide at the horizontal scale
  RunInRowBands(parts.size(), regions / std::max<size_t>(parts.size(), 1) * 64 + 1,
                [&](size_t firstPart, size_t lastPart) {
    try {
      std::vector<POINT> kept;
      for (size_t part = firstPart; part < lastPart; ++part) {
        std::vector<SheetItem>& items = parts[part];
        for (size_t i = regions * part / parts.size(); i < regions * (part + 1) / parts.size(); ++i) {
          const PxArea* area = areas[i];
          if (!area) continue;
          auto addCurve = [&](std::span<const POINT> segment) {
            if (segment.size() < 2) return;
            const int n = segment.size() > size_t(std::numeric_limits<int>::max())
                              ? std::numeric_limits<int>::max()
                              : int(segment.size());
            ThinSegment(segment, GetPathSampleStep(n), kept);
            SheetCurve curve{std::vector<POINT>(kept.size()), OutlineColour, penWidth};
            for (size_t k = 0; k < kept.size(); ++k)
              curve.points[k] = POINT{kept[k].x, FlipY(h, kept[k].y)};
            items.emplace_back(std::move(curve));
          };
          for (const PxEdgeChain& chain : area->GetEdgeList()) {
            size_t start = 0;
            for (size_t k = 0; k < chain.size(); ++k) {
              if (!IsPenUp(chain[k])) continue;
              addCurve(std::span(chain).subspan(start, k - start));
              start = k + 1;
            }
            addCurve(std::span(chain).subspan(start));
          }

          if (omitNumbers) continue;
          const Label& label = labels[i];
          items.emplace_back(SheetText{std::to_string(int64_t(label.number)),
                                       float(double(label.centre.x) - label.fontHeight * 0.7 / 2),
                                       float(double(h - label.centre.y) - label.fontHeight / 2.0),
                                       label.size, LabelColour});
        }
      }
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
  });
  if (outOfMemory) throw std::bad_alloc();
  size_t total = 0;
  for (const auto& items : parts) total += items.size();
  list.items.reserve(total + (omitNumbers ? 0 : m_AppendIndexes.size()));
  for (auto& items : parts) {
    std::move(items.begin(), items.end(), std::back_inserter(list.items));
    std::vector<SheetItem>().swap(items);
  }

  if (!omitNumbers) {
    for (const AppendIndex& label : m_AppendIndexes)
      addText(int64_t(label.paletteIndex) + 1, label.x, double(h) - label.y,
              HandLabelSize(label.size));
  }
  return true;
}
