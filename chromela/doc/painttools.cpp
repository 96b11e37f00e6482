// The document's side of the painting and labelling tools.

#include <vector>

#include "chromela/doc/chromeladoc.h"

namespace {

// Tool points count rows from the top; pictures store them from the bottom.
POINT BottomUp(POINT p, LONG height) { return POINT{p.x, height - 1 - p.y}; }

}  // namespace

bool CChromelaDoc::ApplyBrushStroke(PxImage* target) {
  if (IsBusy() || !target || !target->IsValid() || m_ToolPoints.empty()) return false;
  const LONG height = LONG(target->GetHeight());
  for (size_t i = 1; i < m_ToolPoints.size(); ++i) {
    const POINT from = BottomUp(m_ToolPoints[i - 1], height);
    const POINT to = BottomUp(m_ToolPoints[i], height);
    target->DrawLine2(from.x, to.x, from.y, to.y, m_nBrushWidth, m_crToolColour);
  }
  m_ToolPoints.clear();
  return true;
}

bool CChromelaDoc::FillPolygon(PxImage* target, COLORREF colour) {
  if (IsBusy() || !target || !target->IsValid()) return false;
  const LONG height = LONG(target->GetHeight());
  std::vector<POINT> points;
  points.reserve(m_ToolPoints.size());
  for (const POINT& p : m_ToolPoints) points.push_back(BottomUp(p, height));
  target->DrawPolygon(points, PxImage::ColorRefToRGBQuad(colour), true);
  m_ToolPoints.clear();
  UpdateFirstView(CChromelaDocObserver::HintRepaint);
  return true;
}

bool CChromelaDoc::AddHandLabel(LONG x, LONG y, const HandLabelSizeQuery& askSize) {
  if (IsBusy() || !m_SheetImage.IsInside(x, y)) return false;
  if (!m_EffectImage.IsValid() || m_nOutWidth <= 0 || m_nOutHeight <= 0) return false;
  if (!m_pSourceImage || !m_pSourceImage->IsValid()) return false;
  // The sheet is drawn at the output size; the effect picture has its own.
  const double sx = double(m_nOutWidth) / double(m_EffectImage.GetWidth());
  const double sy = double(m_nOutHeight) / double(m_EffectImage.GetHeight());
  const LONG ex = LONG(x / sx);
  const LONG ey = LONG(y / sy);
  if (!m_EffectImage.IsInside(ex, ey)) return false;
  const int paletteIndex = m_EffectImage.GetNearestIndex(m_EffectImage.GetPixelColor(ex, ey));

  // The sheet picture spans the source picture, whatever its own size: the
  // point is kept in source pixels, the frame every drawing of the sheet
  // maps to its own size.
  const PxImage& source = *m_pSourceImage;
  const double sourceX = double(x) * double(source.GetWidth()) / double(m_SheetImage.GetWidth());
  const double sourceY = double(y) * double(source.GetHeight()) / double(m_SheetImage.GetHeight());

  const std::optional<int> size = askSize ? askSize(paletteIndex + 1) : std::nullopt;
  // The question may have let an operation start meanwhile.
  if (!size || IsBusy()) return false;
  m_AppendIndexes.push_back(AppendIndex{sourceX, sourceY, *size, paletteIndex});
  UpdateAllViews(CChromelaDocObserver::HintRepaint);
  return true;
}
