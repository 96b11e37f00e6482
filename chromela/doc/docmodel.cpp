// The document's pictures, views and file-name helpers.

#include <algorithm>

#include "chromela/doc/chromeladoc.h"

void CChromelaDoc::UpdateAllViews(int hint) {
  std::lock_guard lock(m_ObserverLock);
  for (CChromelaDocObserver* observer : m_Observers) observer->OnDocumentUpdate(hint);
}

void CChromelaDoc::ResetDocument() {
  StopWork();
  m_pSourceImage.reset();
  if (m_EffectImage.IsValid()) m_EffectImage.Destroy();
  // The effect picture stays; a cancel flag left on it would stop the next
  // operation on it at once.
  m_EffectImage.SetEscape(0);
  for (auto& slot : m_pUndoImages) slot.reset();
  m_nUndoPos = 0;
}

std::string CChromelaDoc::GetFileExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string CChromelaDoc::RemoveFileExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(0, dot);
}

DWORD CChromelaDoc::GetImageTypeFromExtension(const std::string& extension) {
  return PxImage::GetTypeIdFromExtension(extension.c_str());
}

bool CChromelaDoc::FindDifferentNeighbour(const int* labels, int label, int& x, int& y) const {
  if (!labels || !m_pSourceImage || !m_pSourceImage->IsValid()) return false;
  const LONG width = LONG(m_pSourceImage->GetWidth());
  static constexpr int kOffsets[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
  for (const auto& offset : kOffsets) {
    const LONG nx = x + offset[0], ny = y + offset[1];
    if (!m_pSourceImage->IsInside(nx, ny)) continue;
    const int other = labels[size_t(ny) * size_t(width) + size_t(nx)];
    if (other != 0 && other != label) {
      x = nx;
      y = ny;
      return true;
    }
  }
  return false;
}
