// PxImage: keeping a rectangle, adding borders, fitting into a thumbnail and
// shrinking by whole-pixel averages.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_handover.h"

namespace {

LONG Percent(int64_t done, int64_t total) { return LONG(done * 100 / total); }

// Bytes of `count` pixels at `bpp` bits, for 8- and 24-bit rows.
size_t RowSpan(int64_t count, DWORD bpp) { return size_t(count) * bpp / 8; }

}  // namespace

bool PxImage::Crop(const RECT& rect, PxImage* dst) {
  return Crop(rect.left, rect.top, rect.right, rect.bottom, dst);
}

bool PxImage::Crop(LONG left, LONG top, LONG right, LONG bottom, PxImage* dst) {
  if (!m_Dib) return false;
  if (dst == this) dst = nullptr;
  const LONG W = m_Header.biWidth, H = m_Header.biHeight;
  LONG startx = std::clamp<LONG>(left, 0, W), endx = std::clamp<LONG>(right, 0, W);
  LONG starty = H - std::clamp<LONG>(top, 0, H), endy = H - std::clamp<LONG>(bottom, 0, H);
  if (startx == endx || starty == endy) return false;
  if (startx > endx) std::swap(startx, endx);
  if (starty > endy) std::swap(starty, endy);

  const DWORD bpp = m_Header.biBitCount;
  PxImage n(DWORD(endx - startx), DWORD(endy - starty), bpp, m_Info.Type);
  if (!n.IsValid()) {
    SetLastError(n.GetLastError());
    return false;
  }
  if (m_Header.biClrUsed) n.SetPalette(GetPalette(), m_Header.biClrUsed);
  n.SetTransparentIndex(m_Info.TransparentIndex);
  n.SetTransparentColor(m_Info.TransparentColor);

  const int64_t rows = int64_t{endy} - starty;
  for (LONG y = starty; y < endy; ++y) {
    SetProgress(Percent(y - starty, rows));
    if (bpp < 8) {
      for (LONG x = startx; x < endx; ++x) n.SetPixelIndex(x - startx, y - starty, GetPixelIndex(x, y));
    } else {
      std::memcpy(n.GetBits(DWORD(y - starty)), GetBits(DWORD(y)) + RowSpan(startx, bpp),
                  RowSpan(endx - startx, bpp));
    }
  }
  if (m_Alpha) {
    if (!n.AlphaCreate()) return false;
    for (LONG y = starty; y < endy; ++y)
      std::memcpy(n.AlphaGetPointer(0, y - starty), AlphaGetPointer(startx, y), size_t(endx - startx));
  }
  return HandOver(dst ? *dst : *this, n, "Crop");
}

bool PxImage::Expand(LONG left, LONG top, LONG right, LONG bottom, RGBQUAD canvas, PxImage* dst) {
  if (!m_Dib || left < 0 || top < 0 || right < 0 || bottom < 0) return false;
  if (dst == this) dst = nullptr;
  const LONG W = m_Header.biWidth, H = m_Header.biHeight;
  const int64_t nw = int64_t{W} + left + right, nh = int64_t{H} + top + bottom;
  if (nw > INT32_MAX || nh > INT32_MAX) {
    SetLastError("PXIMAGE_MAX_MEMORY exceeded");
    return false;
  }
  const DWORD bpp = m_Header.biBitCount;
  PxImage n;
  n.CopyInfo(*this);
  if (!n.Create(DWORD(nw), DWORD(nh), bpp, m_Info.Type)) {
    SetLastError(n.GetLastError());
    return false;
  }
  if (m_Header.biClrUsed) n.SetPalette(GetPalette(), m_Header.biClrUsed);

  if (bpp < 8) {
    const BYTE p = n.GetNearestIndex(canvas);
    for (LONG y = 0; y < LONG(nh); ++y) {
      SetProgress(Percent(y, nh));
      for (LONG x = 0; x < LONG(nw); ++x) {
        const bool inside = x >= left && x < left + W && y >= bottom && y < bottom + H;
        n.SetPixelIndex(x, y, inside ? GetPixelIndex(x - left, y - bottom) : p);
      }
    }
  } else {
    if (bpp == 8) {
      std::memset(n.GetBits(0), n.GetNearestIndex(canvas), size_t(n.GetRowBytes()) * size_t(nh));
    } else {
      for (LONG y = 0; y < LONG(nh); ++y) {
        BYTE* row = n.GetBits(DWORD(y));
        for (LONG x = 0; x < LONG(nw); ++x, row += 3) {
          row[0] = canvas.rgbBlue;
          row[1] = canvas.rgbGreen;
          row[2] = canvas.rgbRed;
        }
      }
    }
    for (LONG y = 0; y < H; ++y) {
      SetProgress(Percent(y, H));
      std::memcpy(n.GetBits(DWORD(y + bottom)) + RowSpan(left, bpp), GetBits(DWORD(y)), RowSpan(W, bpp));
    }
  }

  if (SelectionIsValid()) {
    if (!n.SelectionCreate()) return false;
    for (LONG y = 0; y < H; ++y)
      std::memcpy(n.SelectionGetPointer(left, y + bottom), SelectionGetPointer(0, y), size_t(W));
    RECT box;
    SelectionGetBox(box);
    n.m_Info.SelectionBox = RECT{box.left + left, box.top + bottom, box.right + left, box.bottom + bottom};
  }
  if (m_Alpha) {
    if (!n.AlphaCreate()) return false;
    n.AlphaFill(canvas.rgbReserved);
    for (LONG y = 0; y < H; ++y)
      std::memcpy(n.AlphaGetPointer(left, y + bottom), AlphaGetPointer(0, y), size_t(W));
  }
  return HandOver(dst ? *dst : *this, n, "Expand");
}

bool PxImage::Expand(LONG newWidth, LONG newHeight, RGBQUAD canvas, PxImage* dst) {
  if (!m_Dib) return false;
  const LONG W = m_Header.biWidth, H = m_Header.biHeight;
  if (newWidth < W || newHeight < H) return false;
  const LONG l = LONG((int64_t{newWidth} - W) / 2), t = LONG((int64_t{newHeight} - H) / 2);
  return Expand(l, t, LONG(int64_t{newWidth} - W - l), LONG(int64_t{newHeight} - H - t), canvas, dst);
}

bool PxImage::Thumbnail(LONG newWidth, LONG newHeight, RGBQUAD canvas, PxImage* dst) {
  if (!m_Dib || newWidth <= 0 || newHeight <= 0) return false;
  PxImage u(*this);
  if (!u.IsValid()) {
    SetLastError(u.GetLastError());
    return false;
  }
  const LONG W = m_Header.biWidth, H = m_Header.biHeight;
  if (W > newWidth || H > newHeight) {
    const float aspect = float(newWidth) / float(newHeight);
    const float scale = float(W) < float(H) * aspect ? float(newHeight) / float(H) : float(newWidth) / float(W);
    u.Resample(LONG(float(W) * scale), LONG(float(H) * scale), 0);
  }
  u.Expand(newWidth, newHeight, canvas);
  return HandOver(dst && dst != this ? *dst : *this, u, "Thumbnail");
}

bool PxImage::QIShrink(LONG newWidth, LONG newHeight, PxImage* dst, bool trueColour) {
  if (!m_Dib) return false;
  if (dst == this) dst = nullptr;
  const LONG W = m_Header.biWidth, H = m_Header.biHeight;
  if (newWidth > W || newHeight > H) {
    SetLastError("QIShrink can't enlarge image");
    return false;
  }
  if (newWidth == W && newHeight == H) {
    if (dst) dst->Copy(*this, true, true, true);
    return true;
  }
  PxImage n;
  n.CopyInfo(*this);
  if (!n.Create(DWORD(std::max<LONG>(newWidth, 0)), DWORD(std::max<LONG>(newHeight, 0)),
                trueColour ? 24 : m_Header.biBitCount, m_Info.Type)) {
    SetLastError(n.GetLastError());
    return false;
  }
  if (GetPalette() && n.GetPalette()) n.SetPalette(GetPalette(), 256);
  const bool alpha = m_Alpha != nullptr;
  if (alpha && !n.AlphaCreate()) {
    SetLastError("QIShrink: can't allocate the alpha plane");
    return false;
  }

  // One cell a destination column: blue, green, red and alpha sums, count.
  struct Cell {
    uint64_t b = 0, g = 0, r = 0, a = 0, count = 0;
  };
  std::vector<Cell> cells(static_cast<size_t>(newWidth));
  const bool indexed = IsIndexed();
  // With the width kept, each source column is its own destination column.
  const bool sameWidth = newWidth == W;
  int64_t ey = 0;
  LONG dy = 0;
  for (LONG y = 0; y < H; ++y) {
    SetProgress(Percent(y, H));
    if (GetEscape()) break;
    ey += newHeight;
    int64_t ex = 0;
    size_t cell = 0;
    const BYTE* row = indexed ? nullptr : GetBits(DWORD(y));
    const BYTE* alphaRow = alpha ? AlphaGetPointer(0, y) : nullptr;
    for (LONG x = 0; x < W; ++x) {
      RGBQUAD c;
      if (row) {
        c = RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], alphaRow ? alphaRow[x] : BYTE{0}};
      } else {
        c = GetPixelColor(x, y, true);
      }
      Cell& k = cells[sameWidth ? size_t(x) : cell];
      k.b += c.rgbBlue;
      k.g += c.rgbGreen;
      k.r += c.rgbRed;
      k.a += alpha ? c.rgbReserved : 0;
      ++k.count;
      ex += newWidth;
      if (ex > W) {
        cell = std::min(cell + 1, cells.size() - 1);
        ex -= W;
      }
    }
    if (ey < H) continue;
    ey -= H;
    if (dy < newHeight) {
      BYTE* out = n.IsIndexed() ? nullptr : n.GetBits(DWORD(dy));
      for (LONG dx = 0; dx < newWidth; ++dx) {
        const Cell& k = cells[size_t(dx)];
        const uint64_t m = std::max<uint64_t>(k.count, 1);
        const RGBQUAD avg{BYTE(k.b / m), BYTE(k.g / m), BYTE(k.r / m), BYTE(k.a / m)};
        if (out) {
          out[3 * dx] = avg.rgbBlue;
          out[3 * dx + 1] = avg.rgbGreen;
          out[3 * dx + 2] = avg.rgbRed;
          if (alpha) n.AlphaSetPixel(dx, dy, avg.rgbReserved);
        } else {
          n.SetPixelColor(dx, dy, avg, alpha);
        }
      }
    }
    std::fill(cells.begin(), cells.end(), Cell{});
    ++dy;
  }
  return HandOver(dst ? *dst : *this, n, "QIShrink");
}
