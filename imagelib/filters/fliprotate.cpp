// Flips, mirrors and right-angle rotations: pixels move, values stay.

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "imagelib/core/pximage.h"

namespace {

// Edge of the square blocks the quarter turns work in, so that reads and
// writes both stay within a few cache lines.
constexpr LONG kBlock = 64;

// Visits every position of a w x h grid block by block.
template <typename Fn>
void ForEachInBlocks(LONG w, LONG h, Fn&& fn) {
  for (LONG xs = 0; xs < w; xs += kBlock) {
    const LONG xe = std::min(w, xs + kBlock);
    for (LONG ys = 0; ys < h; ys += kBlock) {
      const LONG ye = std::min(h, ys + kBlock);
      fn(xs, xe, ys, ye);
    }
  }
}

}  // namespace

bool PxImage::Flip(bool flipSelection, bool flipAlpha) {
  if (!IsValid()) return false;
  const DWORD h = GetHeight();
  const size_t rowBytes = m_Info.RowBytes;
  for (DWORD i = 0; i < h / 2; ++i) {
    BYTE* a = GetBits(i);
    BYTE* b = GetBits(h - 1 - i);
    std::swap_ranges(a, a + rowBytes, b);
  }
  if (flipSelection) SelectionFlip();
  if (flipAlpha) AlphaFlip();
  return true;
}

bool PxImage::Mirror(bool mirrorSelection, bool mirrorAlpha) {
  if (!IsValid()) return false;
  std::unique_ptr<PxImage> n(new (std::nothrow) PxImage(*this, false, true, true));
  if (!n || !n->IsValid()) return false;
  const LONG w = static_cast<LONG>(GetWidth());
  const LONG h = static_cast<LONG>(GetHeight());
  const DWORD bpp = GetBpp();
  for (LONG y = 0; y < h; ++y) {
    const BYTE* src = GetBits(y);
    BYTE* dst = n->GetBits(y);
    if (bpp == 8) {
      std::reverse_copy(src, src + w, dst);
    } else if (bpp == 24) {
      for (LONG j = 0; j < w; ++j) std::memcpy(dst + 3 * j, src + 3 * (w - 1 - j), 3);
    } else if (bpp == 4) {
      // The new rows start cleared: only set nibbles are written.
      for (LONG x = 0; x < w; ++x) {
        const LONG s = w - 1 - x;
        const BYTE v = (s & 1) ? BYTE(src[s >> 1] & 0x0F) : BYTE(src[s >> 1] >> 4);
        dst[x >> 1] |= (x & 1) ? v : BYTE(v << 4);
      }
    } else {
      for (LONG x = 0; x < w; ++x) {
        const LONG s = w - 1 - x;
        if (src[s >> 3] & (0x80 >> (s & 7))) dst[x >> 3] |= BYTE(0x80 >> (x & 7));
      }
    }
  }
  if (mirrorSelection) n->SelectionMirror();
  if (mirrorAlpha) n->AlphaMirror();
  return Transfer(*n, true);
}

bool PxImage::RotateLeft(PxImage* dst) { return RotateQuarter(true, dst); }

bool PxImage::RotateRight(PxImage* dst) { return RotateQuarter(false, dst); }

// Left: new pixel (x, y) = old (y, nw - 1 - x); right: old (nh - 1 - y, x).
bool PxImage::RotateQuarter(bool left, PxImage* dst) {
  if (!IsValid()) return false;
  const LONG ow = static_cast<LONG>(GetWidth());
  const LONG oh = static_cast<LONG>(GetHeight());
  const LONG nw = oh;
  const LONG nh = ow;
  const DWORD bpp = GetBpp();

  PxImage n;
  if (!CreateBeside(n, nw, nh, bpp, left ? "RotateLeft" : "RotateRight")) {
    SetLastError(n.GetLastError());
    return false;
  }
  n.SetPalette(GetPalette(), 256);
  if (m_Alpha && !n.AlphaCreate()) return false;
  if (m_Selection && !n.SelectionCreate()) return false;

  const size_t oRow = m_Info.RowBytes;
  const size_t nRow = n.m_Info.RowBytes;
  const BYTE* oBits = GetBits(0);
  BYTE* nBits = n.GetBits(0);

  if (bpp == 1) {
    // Eight source pixels per byte: only set bits are written, into a
    // cleared picture. The fill bits at the end of an old row would land
    // on new rows beyond the last one and are skipped.
    n.Clear(0);
    const LONG d = static_cast<LONG>(8 * nRow) - nw;
    for (LONG sy = 0; sy < oh; ++sy) {
      const BYTE* src = oBits + static_cast<size_t>(sy) * oRow;
      size_t col;
      BYTE mask;
      if (left) {
        col = nRow - 1 - static_cast<size_t>((sy + d) / 8);
        mask = static_cast<BYTE>(1u << ((sy + d) % 8));
      } else {
        col = static_cast<size_t>(sy / 8);
        mask = static_cast<BYTE>(0x80u >> (sy % 8));
      }
      for (size_t b = 0; b < oRow; ++b) {
        const BYTE v = src[b];
        for (LONG z = 0; z < 8; ++z) {
          const LONG sx = static_cast<LONG>(8 * b) + z;
          if (sx >= ow) break;
          if (!(v & (0x80u >> z))) continue;
          const LONG ny = left ? sx : nh - 1 - sx;
          nBits[static_cast<size_t>(ny) * nRow + col] |= mask;
        }
      }
    }
  } else {
    ForEachInBlocks(nw, nh, [&](LONG xs, LONG xe, LONG ys, LONG ye) {
      if (left) {
        for (LONG x = xs; x < xe; ++x) {
          SetProgress(static_cast<LONG>(static_cast<int64_t>(x) * 100 / nw));
          const LONG sy = nw - 1 - x;
          if (bpp == 24) {
            const BYTE* s = oBits + static_cast<size_t>(sy) * oRow + 3 * static_cast<size_t>(ys);
            for (LONG y = ys; y < ye; ++y, s += 3)
              std::memcpy(nBits + static_cast<size_t>(y) * nRow + 3 * static_cast<size_t>(x), s, 3);
          } else if (bpp == 8) {
            const BYTE* s = oBits + static_cast<size_t>(sy) * oRow;
            for (LONG y = ys; y < ye; ++y) nBits[static_cast<size_t>(y) * nRow + x] = s[y];
          } else {
            for (LONG y = ys; y < ye; ++y) n.SetPixelIndex(x, y, GetPixelIndexStrict(y, sy));
          }
        }
      } else {
        for (LONG y = ys; y < ye; ++y) {
          SetProgress(static_cast<LONG>(static_cast<int64_t>(y) * 100 / nh));
          const LONG sx = nh - 1 - y;
          BYTE* d = nBits + static_cast<size_t>(y) * nRow;
          if (bpp == 24) {
            for (LONG x = xs; x < xe; ++x)
              std::memcpy(d + 3 * static_cast<size_t>(x),
                          oBits + static_cast<size_t>(x) * oRow + 3 * static_cast<size_t>(sx), 3);
          } else if (bpp == 8) {
            for (LONG x = xs; x < xe; ++x) d[x] = oBits[static_cast<size_t>(x) * oRow + sx];
          } else {
            for (LONG x = xs; x < xe; ++x) n.SetPixelIndex(x, y, GetPixelIndexStrict(sx, x));
          }
        }
      }
    });
  }

  // The planes follow their pixels with the same mapping.
  auto turnPlane = [&](const BYTE* src, BYTE* out) {
    ForEachInBlocks(nw, nh, [&](LONG xs, LONG xe, LONG ys, LONG ye) {
      for (LONG x = xs; x < xe; ++x) {
        for (LONG y = ys; y < ye; ++y) {
          const LONG sx = left ? y : nh - 1 - y;
          const LONG sy = left ? nw - 1 - x : x;
          out[static_cast<size_t>(y) * nw + x] = src[static_cast<size_t>(sy) * ow + sx];
        }
      }
    });
  };
  if (m_Alpha) turnPlane(m_Alpha, n.m_Alpha);
  if (m_Selection) {
    const RECT& o = m_Info.SelectionBox;
    RECT& b = n.m_Info.SelectionBox;
    if (left) {
      b.left = nw - o.top;
      b.right = nw - o.bottom;
      b.bottom = o.left;
      b.top = o.right;
    } else {
      b.left = o.bottom;
      b.right = o.top;
      b.bottom = nh - o.right;
      b.top = nh - o.left;
    }
    turnPlane(m_Selection, n.m_Selection);
  }
  return (dst ? *dst : *this).Transfer(n, true);
}

bool PxImage::Rotate180(PxImage* dst) {
  if (!IsValid()) return false;
  const LONG w = static_cast<LONG>(GetWidth());
  const LONG h = static_cast<LONG>(GetHeight());
  const DWORD bpp = GetBpp();

  PxImage n;
  if (!CreateBeside(n, w, h, bpp, "Rotate180")) {
    SetLastError(n.GetLastError());
    return false;
  }
  n.SetPalette(GetPalette(), 256);
  if (m_Alpha && !n.AlphaCreate()) return false;

  for (LONG y = 0; y < h; ++y) {
    SetProgress(static_cast<LONG>(static_cast<int64_t>(y) * 100 / h));
    const BYTE* s = GetBits(y);
    BYTE* d = n.GetBits(h - 1 - y);
    if (bpp == 24) {
      for (LONG x = 0; x < w; ++x) std::memcpy(d + 3 * static_cast<size_t>(w - 1 - x), s + 3 * static_cast<size_t>(x), 3);
    } else if (bpp == 8) {
      std::reverse_copy(s, s + w, d);
    } else {
      for (LONG x = 0; x < w; ++x) n.SetPixelIndex(w - 1 - x, h - 1 - y, GetPixelIndexStrict(x, y));
    }
    if (m_Alpha) {
      const BYTE* as = m_Alpha + static_cast<size_t>(y) * w;
      std::reverse_copy(as, as + w, n.m_Alpha + static_cast<size_t>(h - 1 - y) * w);
    }
  }
  return (dst ? *dst : *this).Transfer(n, true);
}
