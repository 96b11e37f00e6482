// PxImage: colour depth changes. DecreaseBpp maps a picture onto a palette
// (with the 7/2/4/1 error diffusion when asked), IncreaseBpp raises a palette
// picture without changing a colour, Dither makes a black-and-white picture.
// Each builds its result beside the picture and hands it over at the end.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_handover.h"
#include "imagelib/filters/greylevels.h"
#include "imagelib/regions/rowbands.h"

namespace {

// Entries the nearest-colour search looks at: the important count when set.
DWORD SearchedEntries(const PxImage& p) {
  const DWORD n = p.GetNumColors();
  const DWORD important = p.GetClrImportant();
  return important ? std::min(n, important) : n;
}

// The nearest palette entry exactly as PxImage::GetNearestIndex finds it: the
// least squared RGB distance, the first of equal distances, an exact match
// ending the search. The colour cube is cut into cells of 16 x 16 x 16; each cell
// keeps, in palette order, the entries that can be nearest to some colour in
// it: those whose distance to the cell is not above the smallest farthest
// distance of any entry. Searching only those, in palette order, gives the
// same answer as searching them all. Cells are filled when first needed.
class NearestEntry {
 public:
  NearestEntry(const RGBQUAD* pal, DWORD searched)
      : m_Pal(pal), m_Count(pal ? std::min<DWORD>(searched, 256) : 0) {
    try {
      m_CellStart.assign(kCells, kUnbuilt);
      m_CellCount.assign(kCells, 0);
    } catch (const std::bad_alloc&) {
      m_CellStart.clear();  // search every entry instead
    }
  }

  BYTE Find(RGBQUAD c) {
    if (m_CellStart.empty()) return Search(c, AllEntries());
    const size_t cell = (size_t(c.rgbRed >> 4) << 8) | (size_t(c.rgbGreen >> 4) << 4) | (c.rgbBlue >> 4);
    if (m_CellStart[cell] == kUnbuilt && !Build(cell)) return Search(c, AllEntries());
    return Search(c, std::span<const BYTE>(m_Candidates.data() + m_CellStart[cell], m_CellCount[cell]));
  }

 private:
  static constexpr size_t kCells = size_t{1} << 12;
  static constexpr uint32_t kUnbuilt = 0xFFFFFFFFu;

  std::span<const BYTE> AllEntries() {
    if (m_All.empty())
      for (DWORD i = 0; i < m_Count; ++i) m_All.push_back(static_cast<BYTE>(i));
    return m_All;
  }

  BYTE Search(RGBQUAD c, std::span<const BYTE> entries) const {
    int best = 200000;
    BYTE bestIndex = 0;
    for (BYTE i : entries) {
      const int db = int(m_Pal[i].rgbBlue) - c.rgbBlue;
      const int dg = int(m_Pal[i].rgbGreen) - c.rgbGreen;
      const int dr = int(m_Pal[i].rgbRed) - c.rgbRed;
      const int d = db * db + dg * dg + dr * dr;
      if (d == 0) return i;
      if (d < best) {
        best = d;
        bestIndex = i;
      }
    }
    return bestIndex;
  }

  // Squared distances from v to the nearest and farthest value of lo..lo + 15.
  static int Near(int v, int lo) {
    const int d = v < lo ? lo - v : v > lo + 15 ? v - lo - 15 : 0;
    return d * d;
  }
  static int Far(int v, int lo) {
    const int d = std::max(std::abs(v - lo), std::abs(v - lo - 15));
    return d * d;
  }

  bool Build(size_t cell) {
    const int r0 = int(cell >> 8) << 4, g0 = int((cell >> 4) & 15) << 4, b0 = int(cell & 15) << 4;
    int bound = 200000;
    for (DWORD i = 0; i < m_Count; ++i) {
      const RGBQUAD& e = m_Pal[i];
      bound = std::min(bound, Far(e.rgbRed, r0) + Far(e.rgbGreen, g0) + Far(e.rgbBlue, b0));
    }
    const size_t start = m_Candidates.size();
    try {
      for (DWORD i = 0; i < m_Count; ++i) {
        const RGBQUAD& e = m_Pal[i];
        if (Near(e.rgbRed, r0) + Near(e.rgbGreen, g0) + Near(e.rgbBlue, b0) <= bound)
          m_Candidates.push_back(static_cast<BYTE>(i));
      }
    } catch (const std::bad_alloc&) {
      m_Candidates.resize(start);
      return false;
    }
    m_CellStart[cell] = static_cast<uint32_t>(start);
    m_CellCount[cell] = static_cast<uint16_t>(m_Candidates.size() - start);
    return true;
  }

  const RGBQUAD* m_Pal;
  DWORD m_Count;
  std::vector<uint32_t> m_CellStart;
  std::vector<uint16_t> m_CellCount;
  std::vector<BYTE> m_Candidates;
  std::vector<BYTE> m_All;
};

BYTE AddClamped(BYTE v, int delta) { return static_cast<BYTE>(std::clamp(v + delta, 0, 255)); }

LONG RowProgress(LONG y, LONG rows) { return static_cast<LONG>(int64_t{y} * 100 / rows); }

struct KernelTap {
  int dx, dy, weight;
};

struct DiffusionKernel {
  int divisor;
  int count;
  KernelTap taps[12];
};

constexpr DiffusionKernel kFloydSteinberg{16, 4, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
constexpr DiffusionKernel kBurkes{
    32, 7, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}};
constexpr DiffusionKernel kStucki{42, 12,
                                  {{1, 0, 8}, {2, 0, 4},
                                   {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},
                                   {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}}};
constexpr DiffusionKernel kJarvisJudiceNinke{48, 12,
                                             {{1, 0, 7}, {2, 0, 5},
                                              {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5}, {2, 1, 3},
                                              {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1}}};
constexpr DiffusionKernel kSierra{32, 10,
                                  {{1, 0, 5}, {2, 0, 3},
                                   {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4}, {2, 1, 2},
                                   {-1, 2, 2}, {0, 2, 3}, {1, 2, 2}}};
constexpr DiffusionKernel kStevensonArce{200, 12,
                                         {{2, 0, 32},
                                          {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30}, {3, 1, 16},
                                          {-2, 2, 12}, {0, 2, 26}, {2, 2, 12},
                                          {-3, 3, 5}, {-1, 3, 12}, {1, 3, 12}, {3, 3, 5}}};

// Error-diffusion kernels of Dither by method number; 0 and unknown numbers
// are Floyd-Steinberg.
const DiffusionKernel& KernelOf(LONG method) {
  switch (method) {
    case 2: return kBurkes;
    case 3: return kStucki;
    case 4: return kJarvisJudiceNinke;
    case 5: return kSierra;
    case 6: return kStevensonArce;
    default: return kFloydSteinberg;
  }
}

// The order-4 Bayer threshold matrix, 16 entries row by row, built by bit
// interleaving: entry i takes the bits of a = i / 4 and b = i mod 4.
std::array<BYTE, 16> BayerMatrix() {
  std::array<BYTE, 16> m{};
  for (int i = 0; i < 16; ++i) {
    int a = i / 4, b = i % 4;
    int v = 0;
    for (int step = 0; step < 4; ++step) {
      v = (v << 2) | (((a ^ b) & 1) << 1) | (b & 1);
      a >>= 1;
      b >>= 1;
    }
    m[i] = static_cast<BYTE>(v);
  }
  return m;
}

constexpr BYTE kOrdered4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

bool PxImage::CreateBeside(PxImage& result, DWORD width, DWORD height, DWORD bpp,
                           const char* who) {
  if (IsAlias()) return RefuseSharedPicture(*this, who);
  result.CopyInfo(*this);
  if (!result.Create(width, height, bpp, m_Info.Type)) return false;
  result.m_Header.biXPelsPerMeter = m_Header.biXPelsPerMeter;
  result.m_Header.biYPelsPerMeter = m_Header.biYPelsPerMeter;
  std::memcpy(result.m_Dib, &result.m_Header, sizeof result.m_Header);
  return true;
}

bool PxImage::DecreaseBpp(DWORD nbit, bool errordiffusion, std::span<const RGBQUAD> ppal,
                          DWORD clrimportant) {
  if (!m_Dib) return false;
  const DWORD bpp = m_Header.biBitCount;
  if (bpp < nbit) {
    SetLastError("DecreaseBpp: target BPP greater than source BPP");
    return false;
  }
  if (bpp == nbit) {
    if (clrimportant == 0) return true;
    if (m_Header.biClrImportant != 0 && m_Header.biClrImportant < clrimportant) return true;
  }

  PxImage result;
  if (!CreateBeside(result, GetWidth(), GetHeight(), nbit, "DecreaseBpp")) {
    SetLastError(result.GetLastError());
    return false;
  }
  if (clrimportant) result.SetClrImportant(clrimportant);
  result.SelectionCopy(*this);
  result.AlphaCopy(*this);
  if (!ppal.empty()) {
    const size_t wanted = clrimportant ? clrimportant : result.GetNumColors();
    result.SetPalette(ppal.data(), static_cast<DWORD>(std::min(wanted, ppal.size())));
  } else {
    result.SetStandardPalette();
  }

  const LONG w = m_Header.biWidth, h = m_Header.biHeight;
  const RGBQUAD* const newPal = result.GetPalette();
  const RGBQUAD* const ownPal = GetPalette();
  NearestEntry toNew(newPal, SearchedEntries(result));
  NearestEntry toOwn(ownPal, SearchedEntries(*this));
  BYTE* const ownBits = m_Info.Bits;
  const size_t ownRow = m_Info.RowBytes;

  auto read = [&](LONG x, LONG y) -> RGBQUAD {
    if (ownPal) return ownPal[GetPixelIndexStrict(x, y)];
    const BYTE* p = ownBits + size_t(y) * ownRow + 3 * size_t(x);
    return RGBQUAD{p[0], p[1], p[2], 0};
  };
  // A palette picture keeps the nearest entry of its own palette.
  auto write = [&](LONG x, LONG y, RGBQUAD c) {
    if (ownPal) {
      SetPixelIndexStrict(x, y, toOwn.Find(c));
      return;
    }
    BYTE* p = ownBits + size_t(y) * ownRow + 3 * size_t(x);
    p[0] = c.rgbBlue;
    p[1] = c.rgbGreen;
    p[2] = c.rgbRed;
  };
  auto pass = [&](LONG x, LONG y, int eb, int eg, int er, int weight) {
    if (!IsInside(x, y)) return;
    RGBQUAD c = read(x, y);
    c.rgbBlue = AddClamped(c.rgbBlue, eb * weight / 16);
    c.rgbGreen = AddClamped(c.rgbGreen, eg * weight / 16);
    c.rgbRed = AddClamped(c.rgbRed, er * weight / 16);
    write(x, y, c);
  };

  if (!errordiffusion) {
    // Every pixel on its own: bands of rows on every core, each with its own
    // search tables (they fill as they are used).
    std::atomic<LONG> rowsDone{0}, shown{0};
    RunInRowBands(size_t(h), size_t(w), [&](size_t first, size_t last) {
      NearestEntry nearest(newPal, SearchedEntries(result));
      for (LONG y = LONG(first); y < LONG(last); ++y) {
        if (GetEscape()) return;
        BYTE* const dst = result.GetBits(DWORD(y));
        for (LONG x = 0; x < w; ++x) {
          const RGBQUAD c = read(x, y);
          if (!newPal) {
            std::memcpy(dst + 3 * size_t(x), &c, 3);
          } else if (result.GetBpp() == 8) {
            dst[x] = nearest.Find(c);
          } else {
            result.SetPixelIndexStrict(x, y, nearest.Find(c));
          }
        }
        // Only ever forward, whichever band finishes a row first.
        const LONG progress = RowProgress(rowsDone.fetch_add(1) + 1, h);
        LONG old = shown.load();
        while (progress > old && !shown.compare_exchange_weak(old, progress)) {
        }
        if (progress > old) SetProgress(progress);
      }
    });
    return HandOver(*this, result, "DecreaseBpp");
  }

  for (LONG y = 0; y < h; ++y) {
    if (GetEscape()) break;
    SetProgress(RowProgress(y, h));
    BYTE* const dst = result.GetBits(DWORD(y));
    for (LONG x = 0; x < w; ++x) {
      const RGBQUAD c = read(x, y);
      RGBQUAD q = c;
      if (newPal) {
        const BYTE i = toNew.Find(c);
        if (result.GetBpp() == 8) dst[x] = i;
        else result.SetPixelIndexStrict(x, y, i);
        q = newPal[i];
      } else {
        std::memcpy(dst + 3 * size_t(x), &c, 3);
      }
      if (!errordiffusion) continue;
      const int eb = c.rgbBlue - q.rgbBlue, eg = c.rgbGreen - q.rgbGreen, er = c.rgbRed - q.rgbRed;
      // Writing a colour back unchanged is a no-op only without a palette:
      // a palette picture snaps it to its own nearest entry.
      if (!ownPal && eb == 0 && eg == 0 && er == 0) continue;
      pass(x + 1, y, eb, eg, er, 7);
      pass(x - 1, y + 1, eb, eg, er, 2);
      pass(x, y + 1, eb, eg, er, 4);
      pass(x + 1, y + 1, eb, eg, er, 1);
    }
  }
  return HandOver(*this, result, "DecreaseBpp");
}

bool PxImage::IncreaseBpp(DWORD nbit) {
  if (!m_Dib) return false;
  if (nbit != 4 && nbit != 8 && nbit != 24) return false;
  const DWORD bpp = m_Header.biBitCount;
  if (bpp == nbit) return true;
  if (bpp > nbit) return false;

  PxImage result;
  if (!CreateBeside(result, GetWidth(), GetHeight(), nbit, "IncreaseBpp")) {
    SetLastError(result.GetLastError());
    return false;
  }
  const LONG w = m_Header.biWidth, h = m_Header.biHeight;
  if (nbit < 24) {
    result.SetPalette(GetPalette(), GetNumColors());
    result.SelectionCopy(*this);
    result.AlphaCopy(*this);
    for (LONG y = 0; y < h; ++y) {
      if (GetEscape()) break;
      for (LONG x = 0; x < w; ++x) result.SetPixelIndexStrict(x, y, GetPixelIndexStrict(x, y));
    }
    return HandOver(*this, result, "IncreaseBpp");
  }

  if (m_Info.TransparentIndex >= 0)
    result.m_Info.TransparentColor = GetPaletteColor(static_cast<BYTE>(m_Info.TransparentIndex));
  result.SelectionCopy(*this);
  result.AlphaCopy(*this);
  // Palette alpha becomes plane alpha.
  if (AlphaPaletteIsValid() && !m_Alpha) result.AlphaCreate();
  if (bpp == 8 && m_Header.biClrUsed != 0) {
    // Row by row through the palette's colours: the same colour and alpha as
    // one pixel at a time, without the per-pixel checks.
    RGBQUAD colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = GetPaletteColor(static_cast<BYTE>(i));
    for (LONG y = 0; y < h; ++y) {
      if (GetEscape()) break;
      const BYTE* in = m_Info.Bits + size_t(y) * m_Info.RowBytes;
      BYTE* out = result.m_Info.Bits + size_t(y) * result.m_Info.RowBytes;
      for (LONG x = 0; x < w; ++x, out += 3) {
        const RGBQUAD& c = colours[in[x]];
        out[0] = c.rgbBlue;
        out[1] = c.rgbGreen;
        out[2] = c.rgbRed;
      }
      if (result.m_Alpha) {
        const size_t first = size_t(y) * size_t(w);
        for (LONG x = 0; x < w; ++x)
          result.m_Alpha[first + x] = m_Alpha ? m_Alpha[first + x] : colours[in[x]].rgbReserved;
      }
    }
    return HandOver(*this, result, "IncreaseBpp");
  }
  for (LONG y = 0; y < h; ++y) {
    if (GetEscape()) break;
    for (LONG x = 0; x < w; ++x) result.SetPixelColorStrict(x, y, GetPixelColorStrict(x, y, true), true);
  }
  return HandOver(*this, result, "IncreaseBpp");
}

bool PxImage::Dither(LONG method) {
  if (!m_Dib) return false;
  if (m_Header.biBitCount == 1) return true;

  // The grey levels the grey conversion would give, in a buffer of their own
  // so that a failure below leaves the picture as it was.
  const LONG w = m_Header.biWidth, h = m_Header.biHeight;
  const size_t stride = size_t(w);
  std::unique_ptr<BYTE[]> grey(new (std::nothrow) BYTE[stride * size_t(h)]);
  if (!grey) {
    SetLastError("Dither: can't allocate memory");
    return false;
  }
  const GreyLevels levels(*this);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) grey[size_t(y) * stride + x] = levels.At(x, y);

  PxImage result;
  if (!CreateBeside(result, GetWidth(), GetHeight(), 1, "Dither")) {
    SetLastError(result.GetLastError());
    return false;
  }
  // The grey conversion turns a transparent index into its entry's grey level.
  if (m_Header.biClrUsed && m_Info.TransparentIndex >= 0)
    result.m_Info.TransparentIndex = levels.Entry(static_cast<BYTE>(m_Info.TransparentIndex));
  result.SelectionCopy(*this);
  result.AlphaCopy(*this);

  const std::array<BYTE, 16> bayer = BayerMatrix();
  const DiffusionKernel& kernel = KernelOf(method);
  for (LONG y = 0; y < h; ++y) {
    SetProgress(RowProgress(y, h));
    if (GetEscape()) break;
    BYTE* const row = grey.get() + size_t(y) * stride;
    for (LONG x = 0; x < w; ++x) {
      const int level = row[x];
      if (method == 1) {
        const int t = level * 16 / 255;
        const bool white = t >= 16 || kOrdered4[y & 3][x & 3] < t % 16;
        result.SetPixelIndexStrict(x, y, white ? 1 : 0);
        continue;
      }
      if (method == 7) {
        result.SetPixelIndex(x, y, level > bayer[(y % 4) * 4 + (x % 4)] ? 1 : 0);
        continue;
      }
      const bool white = level > 128;
      const int error = white ? level - 255 : level;
      result.SetPixelIndex(x, y, white ? 1 : 0);
      for (int k = 0; k < kernel.count; ++k) {
        const KernelTap& tap = kernel.taps[k];
        const LONG nx = x + tap.dx, ny = y + tap.dy;
        if (!IsInside(nx, ny)) continue;
        BYTE& g = grey[size_t(ny) * stride + size_t(nx)];
        g = AddClamped(g, error * tap.weight / kernel.divisor);
      }
    }
  }
  result.SetPaletteColor(0, RGBQUAD{0, 0, 0, 0});
  result.SetPaletteColor(1, RGBQUAD{255, 255, 255, 0});
  return HandOver(*this, result, "Dither");
}
