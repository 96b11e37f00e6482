// Thinning of outline segments, shared by the raster sheet and the SVG sheet.

#include <cmath>

#include "chromela/doc/chromeladoc.h"

int CChromelaDoc::GetPathSampleStep(int n) {
  if (m_nKeepPercent == 0) m_nKeepPercent = 30;
  if (m_nKeepPercent > 100) m_nKeepPercent = 100;
  const double kept = std::trunc(double(n) * m_nKeepPercent / 100.0);
  if (kept > 2.0) return int(n / int64_t(kept));
  return 2;
}
