// The outline sheet rendered into a picture and exported to a file, through
// the registered rasteriser.

#include <atomic>
#include <cstdint>

#include "chromela/doc/chromeladoc.h"

namespace {

std::atomic<SheetRasteriser*> g_SheetRasteriser{nullptr};

}  // namespace

SheetRasteriser* GetSheetRasteriser() { return g_SheetRasteriser.load(); }

SheetRasteriser* SetSheetRasteriser(SheetRasteriser* rasteriser) {
  return g_SheetRasteriser.exchange(rasteriser);
}

bool CChromelaDoc::RenderSheetToImage(PxImage* target, bool omitNumbers, int width, int height) {
  if (!target) return false;
  if (target->IsValid()) target->Destroy();

  const SheetRasteriser* rasteriser = GetSheetRasteriser();
  if (!m_pSourceImage || !m_pSourceImage->IsValid()) {
    target->SetLastError("RenderSheetToImage : no source picture");
    return false;
  }
  if (!rasteriser) {
    target->SetLastError("RenderSheetToImage : no sheet rasteriser");
    return false;
  }
  // The size of a 24-bit picture's rows, as the image model limits it.
  const int64_t rowBytes = (int64_t(width) * 24 + 31) / 32 * 4;
  if (width <= 0 || height <= 0 || rowBytes * height > int64_t(PXIMAGE_MAX_MEMORY)) {
    target->SetLastError("RenderSheetToImage : the sheet size is out of range");
    return false;
  }

  const float scaleX = float(width) / float(m_pSourceImage->GetWidth());
  const float scaleY = float(height) / float(m_pSourceImage->GetHeight());
  SheetDisplayList list;
  DrawSheet(list, omitNumbers, scaleX, scaleY, *rasteriser);
  // The ground covers the whole picture: a scale rounded down would leave a
  // column or row of the bare surface at the edge.
  list.groundWidth = width;
  list.groundHeight = height;
  const PxImage* source = m_pSourceImage.get();
  list.cancelled = [source] { return source->GetEscape() != 0; };
  return rasteriser->Rasterise(list, width, height, *target);
}

bool CChromelaDoc::ExportSheetImage(const std::string& path, DWORD type, bool omitNumbers,
                                    std::string* error) {
  PxImage sheet;
  bool ok = RenderSheetToImage(&sheet, omitNumbers, m_nOutWidth, m_nOutHeight);
  if (ok) ok = sheet.Save(path.c_str(), type);
  if (!ok && error) *error = sheet.GetLastError();
  return ok;
}
