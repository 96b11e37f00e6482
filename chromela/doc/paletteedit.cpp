// Custom colours: the palette edited in the palette window goes onto the
// effect picture. The window keeps entries in order but may delete, recolour
// and add, so the pixels' indices are carried over to the edited palette
// before it is set; setting it over the old indices would show every entry
// after a deleted one in its neighbour's colour.

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "chromela/doc/chromeladoc.h"

namespace {

int Distance(const RGBQUAD& a, const RGBQUAD& b) {
  const int db = a.rgbBlue - b.rgbBlue, dg = a.rgbGreen - b.rgbGreen, dr = a.rgbRed - b.rgbRed;
  return db * db + dg * dg + dr * dr;
}

}  // namespace

std::vector<int> CChromelaDoc::MapEditedPalette(std::span<const RGBQUAD> old, std::span<const RGBQUAD> edited,
                                                std::span<const int> origins) {
  if (edited.empty()) return {};
  std::vector<int> map(old.size(), -1);
  std::vector<int> kept;
  for (size_t j = 0; j < edited.size(); ++j) {
    const int origin = j < origins.size() ? origins[j] : -1;
    if (origin < 0 || size_t(origin) >= old.size()) continue;
    if (map[size_t(origin)] < 0) map[size_t(origin)] = int(j);
    kept.push_back(int(j));
  }
  if (kept.empty()) {
    kept.resize(edited.size());
    for (size_t j = 0; j < edited.size(); ++j) kept[j] = int(j);
  }
  for (size_t i = 0; i < old.size(); ++i) {
    if (map[i] >= 0) continue;
    int best = kept.front(), bestDistance = std::numeric_limits<int>::max();
    for (int j : kept) {  // ascending, so a tie keeps the lower index
      const int d = Distance(old[i], edited[size_t(j)]);
      if (d < bestDistance) {
        best = j;
        bestDistance = d;
      }
    }
    map[i] = best;
  }
  return map;
}

bool CChromelaDoc::ApplyEditedPalette(std::span<const RGBQUAD> edited, std::span<const int> origins,
                                      std::string& error) {
  if (IsBusy()) {
    error = "ApplyEditedPalette: an operation is running";
    return false;
  }
  const RGBQUAD* palette = m_EffectImage.GetPalette();
  if (!m_EffectImage.IsValid() || !palette) {
    error = "ApplyEditedPalette: the effect picture has no palette";
    return false;
  }
  if (edited.empty() || edited.size() > 256) {
    error = "ApplyEditedPalette: a palette holds 1 to 256 colours";
    return false;
  }
  const std::span<const RGBQUAD> old(palette, m_EffectImage.GetNumColors());
  const std::vector<int> map = MapEditedPalette(old, edited, origins);

  // Confirmed without an edit: no new state for the history.
  const size_t used = std::min<size_t>(m_EffectImage.GetPaletteUsedClrCount(), old.size());
  bool same = edited.size() == used;
  for (size_t j = 0; same && j < edited.size(); ++j)
    same = (j < origins.size() && origins[j] == int(j)) && std::memcmp(&edited[j], &old[j], sizeof(RGBQUAD)) == 0;
  if (same) return true;

  // The new state is made on a copy and taken over whole, so a failure
  // leaves the picture and the history as they were.
  PxImage work(m_EffectImage);
  if (!work.IsValid()) {
    error = work.GetLastError();
    return false;
  }
  // A 1- or 4-bit picture cannot hold more entries: indices carry over to 8 bits.
  if (edited.size() > work.GetNumColors() && !work.IncreaseBpp(8)) {
    error = work.GetLastError();
    return false;
  }
  const LONG width = LONG(work.GetWidth()), height = LONG(work.GetHeight());
  if (work.GetBpp() == 8) {
    BYTE table[256];
    for (size_t i = 0; i < 256; ++i) table[i] = BYTE(i < map.size() ? map[i] : 0);
    for (LONG y = 0; y < height; ++y) {
      BYTE* row = work.GetBits(DWORD(y));
      for (LONG x = 0; x < width; ++x) row[x] = table[row[x]];
    }
  } else {
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) {
        const BYTE index = work.GetPixelIndex(x, y);
        work.SetPixelIndex(x, y, BYTE(index < map.size() ? map[index] : 0));
      }
  }
  work.SetPalette(edited.data(), DWORD(edited.size()));

  PushUndo();
  m_EffectImage.Transfer(work, true);
  m_EffectImage.SetPaletteUsedClrCount(unsigned(edited.size()));
  return true;
}
