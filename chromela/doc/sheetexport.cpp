// The outline sheet written as a raster picture.

#include "chromela/doc/chromeladoc.h"

ExportResult CChromelaDoc::ExportSheetImage(const std::string& path, DWORD type, bool omitNumbers) {
  if (!m_pSourceImage || !m_pSourceImage->IsValid()) return ExportResult::NothingToExport;
  PxImage sheet;
  if (!RenderSheetToImage(&sheet, omitNumbers, m_nOutWidth, m_nOutHeight)) return ExportResult::Failed;
  return sheet.Save(path.c_str(), type) ? ExportResult::Written : ExportResult::Failed;
}
