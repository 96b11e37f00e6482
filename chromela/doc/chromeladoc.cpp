#include "chromela/doc/chromeladoc.h"

#include <algorithm>
#include <array>
#include <climits>
#include <new>
#include <string>
#include <vector>

#include "imagelib/regions/luv.h"
#include "imagelib/regions/luvsegment.h"
#include "imagelib/regions/watershed.h"

CChromelaDoc::CChromelaDoc() = default;

// Threads are joined before any picture goes.
CChromelaDoc::~CChromelaDoc() { ResetDocument(); }

void CChromelaDoc::AddObserver(CChromelaDocObserver* observer) {
  std::lock_guard lock(m_ObserverLock);
  if (observer && std::find(m_Observers.begin(), m_Observers.end(), observer) == m_Observers.end())
    m_Observers.push_back(observer);
}

void CChromelaDoc::RemoveObserver(CChromelaDocObserver* observer) {
  std::lock_guard lock(m_ObserverLock);
  m_Observers.erase(std::remove(m_Observers.begin(), m_Observers.end(), observer),
                    m_Observers.end());
}

void CChromelaDoc::UpdateFirstView(int hint) {
  std::lock_guard lock(m_ObserverLock);
  if (!m_Observers.empty()) m_Observers.front()->OnDocumentUpdate(hint);
}

void CChromelaDoc::ShowMessage(const std::string& text) {
  std::lock_guard lock(m_ObserverLock);
  if (!m_Observers.empty()) m_Observers.front()->OnMessage(text);
}

bool CChromelaDoc::SeparateColours(bool useEffectPalette) {
  PxImage& effect = m_EffectImage;
  int colours = m_nColourCount;
  std::vector<RGBQUAD> palette;
  if (useEffectPalette && colours > 0) {
    // The entries in use, never more than the palette has.
    const size_t n = std::min<size_t>(effect.GetPaletteUsedClrCount(), effect.GetNumColors());
    if (n > 0) palette.assign(effect.GetPalette(), effect.GetPalette() + n);
    colours = static_cast<int>(n);
  }

  // The picture as it was, put back when a step fails or is cancelled.
  PxImage before(effect);
  if (effect.IsValid() && !before.IsValid()) {
    effect.SetLastError(before.GetLastError());
    return false;
  }
  const unsigned usedBefore = effect.GetPaletteUsedClrCount();

  const std::string textBefore = effect.GetLastError();
  bool ok = effect.Cutout_Mox(&effect, m_nMinRegion, m_nEdgeFidelity, colours,
                              palette.empty() ? nullptr : palette.data());
  if (!ok && textBefore == effect.GetLastError()) {
    // The cut gives no reason for its argument checks and for a cancel.
    effect.SetLastError(effect.GetEscape() ? "SeparateColours: cancelled"
                                           : "SeparateColours: the colour cut failed");
  }
  if (ok) ok = SegmentRegions(m_nMinRegion);
  // A cancel that came while the segmentation wrote its result back still
  // cancels: the picture goes back as it was.
  if (ok && effect.GetEscape()) {
    effect.SetLastError("SeparateColours: cancelled");
    ok = false;
  }
  if (ok) return true;

  const std::string reason = effect.GetLastError();
  const LONG escape = effect.GetEscape();
  effect.Transfer(before, true);
  effect.SetPaletteUsedClrCount(usedBefore);
  effect.SetLastError(reason.c_str());
  effect.SetEscape(escape);
  return false;
}

bool CChromelaDoc::SegmentRegions(int minSize) {
  m_pLuvBuffer.reset();
  PxLuvSegmenter segmenter(m_Math);
  const bool ok = segmenter.SegmentRegions(m_EffectImage, minSize);
  if (segmenter.GetWidth() != 0) {
    m_nSegWidth = static_cast<int>(segmenter.GetWidth());
    m_nSegHeight = static_cast<int>(segmenter.GetHeight());
  }
  if (ok) UpdateFirstView(CChromelaDocObserver::HintRepaint);
  return ok;
}

bool CChromelaDoc::FloodRegions(const uint32_t* sorted, const size_t* levelIndex, int firstLevel,
                                int lastLevel, int32_t* labels, int32_t* regionCount) const {
  if (m_nSegWidth <= 0 || m_nSegHeight <= 0) {
    *regionCount = 0;
    return false;
  }
  return PxWatershed::FloodRegions(sorted, levelIndex, firstLevel, lastLevel, size_t(m_nSegWidth),
                                   size_t(m_nSegHeight), labels, regionCount);
}

bool CChromelaDoc::MergeSmallRegions(RegionStat* stats, int32_t regionCount, const int32_t* labels,
                                     int width, int height, int minSize, int32_t* parent) const {
  if (width < 0 || height < 0) return false;
  return PxRegionMerger::MergeSmallRegions(stats, regionCount, labels, size_t(width),
                                           size_t(height), minSize, parent, m_Math);
}

int32_t CChromelaDoc::FindRootRegion(int32_t id, int32_t* parent) {
  return PxRegionMerger::FindRootRegion(parent, id);
}

bool CChromelaDoc::BuildRegionAdjacency(RegionStat* stats, int32_t regionCount,
                                        const int32_t* labels, int width, int height) const {
  if (regionCount < 0 || width < 0 || height < 0) return false;
  std::vector<int32_t> parent(size_t(regionCount) + 1, -1);
  PxRegionMerger merger(stats, regionCount, parent.data());
  return merger.BuildAdjacency(labels, size_t(width), size_t(height), m_Math);
}

void CChromelaDoc::GradientMap(const BYTE* colour, int width, int height, float* magnitude) {
  if (width <= 0 || height <= 0) return;
  PxLuvSegmenter::GradientMap(colour, size_t(width), size_t(height), magnitude);
}

bool CChromelaDoc::SegmentRegionsNoMerge() {
  PxImage& effect = m_EffectImage;
  const size_t W = effect.GetWidth(), H = effect.GetHeight(), n = W * H;
  // Pixel indices and labels are 32-bit.
  if (n >= size_t(INT32_MAX)) {
    effect.SetLastError("SegmentRegionsNoMerge: the picture is too large");
    return false;
  }
  if (!effect.IncreaseBpp(24)) return false;
  m_nSegWidth = int(W);
  m_nSegHeight = int(H);
  bool ok = false;
  try {
    std::vector<BYTE> colour(3 * n);
    effect.LoadDIBToBuf(colour.data());
    m_pLuvBuffer.reset();
    m_pLuvBuffer = std::make_unique_for_overwrite<float[]>(3 * n);
    RgbToLuv(colour.data(), int(W), int(H), m_pLuvBuffer.get());
    // The flooding levels: the green gradient's magnitudes limited to 255
    // and truncated.
    std::vector<BYTE> levels(n);
    PxLuvSegmenter::GradientLevels(colour.data(), W, H, levels.data());
    std::vector<uint32_t> sorted(n);
    std::array<size_t, 257> levelIndex{};
    PxLuvSegmenter::SortByLevel(levels.data(), n, sorted.data(), levelIndex.data());
    std::vector<BYTE>().swap(levels);
    std::vector<int32_t> labels(n);
    int32_t regionCount = 0;
    if (FloodRegions(sorted.data(), levelIndex.data(), 0, 255, labels.data(), &regionCount)) {
      std::vector<RegionStat> stats(size_t(regionCount) + 1);
      PxLuvSegmenter::RegionMeans(labels.data(), m_pLuvBuffer.get(), n, stats.data(),
                                  regionCount);
      BuildRegionAdjacency(stats.data(), regionCount, labels.data(), int(W), int(H));
      LuvBufferToRgb(m_pLuvBuffer.get(), int(W), int(H), colour.data());
      ok = true;
    } else {
      effect.SetLastError("SegmentRegionsNoMerge: the flooding failed");
    }
  } catch (const std::bad_alloc&) {
    effect.SetLastError("SegmentRegionsNoMerge: out of memory");
  }
  m_pLuvBuffer.reset();
  // The picture is 24 bits now, whatever else happened.
  UpdateFirstView(CChromelaDocObserver::HintRepaint);
  return ok;
}

bool CChromelaDoc::LuvRoundTrip() {
  PxImage& effect = m_EffectImage;
  if (!effect.IncreaseBpp(24)) return false;
  const int W = int(effect.GetWidth()), H = int(effect.GetHeight());
  const size_t n = size_t(W) * size_t(H);
  bool ok = false;
  try {
    std::vector<BYTE> colour(3 * n);
    std::vector<float> luv(3 * n);
    effect.LoadDIBToBuf(colour.data());
    RgbToLuv(colour.data(), W, H, luv.data());
    LuvBufferToRgb(luv.data(), W, H, colour.data());
    ok = effect.UpdateDIB(W, H, colour.data());
  } catch (const std::bad_alloc&) {
    effect.SetLastError("LuvRoundTrip: out of memory");
  }
  UpdateFirstView(CChromelaDocObserver::HintRepaint);
  return ok;
}

bool CChromelaDoc::RgbToLuv(const BYTE* pixels, int width, int height, float* luv) {
  if (width < 0 || height < 0) return false;
  return PxLuv::RgbToLuv(pixels, size_t(width), size_t(height), luv);
}

bool CChromelaDoc::LuvToRgb(float L, float u, float v, int* red, int* green, int* blue) {
  return PxLuv::LuvToRgb(L, u, v, red, green, blue);
}

bool CChromelaDoc::LuvBufferToRgb(const float* luv, int width, int height, BYTE* pixels) {
  if (!pixels) {
    ShowMessage("传入内存未分配，在MyColorSpace::RGBtoHSV");
    return false;
  }
  if (width < 0 || height < 0) return false;
  return PxLuv::LuvBufferToRgb(luv, size_t(width), size_t(height), pixels);
}
