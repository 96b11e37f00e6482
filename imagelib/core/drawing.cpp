// PxImage: drawing onto a PxCanvas (the plain, smooth and blending paths of
// Draw, the nearest-pixel Stretch and its masked and pattern forms, tiles
// and layers) and building a picture from a raster.
//
// Every member resolves the source column of each destination column and the
// source row of each destination row once per call, then walks the paint box
// row by row. Only the part inside the clip box is computed.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

#include "imagelib/core/pxcanvas.h"
#include "imagelib/core/pximage.h"
#include "imagelib/core/samplemath.h"

namespace {

using pxsample::BaseCell;
using pxsample::ClampPosition;
using pxsample::ClampToByte;

inline LONG ClampCell(int64_t v, LONG n) {
  return static_cast<LONG>(std::clamp<int64_t>(v, 0, n - 1));
}

// floor(v) inside 0..n-1 (a position a rounding step past the last cell
// still reads the last one).
LONG NearestCell(float v, LONG n) {
  const double f = std::floor(static_cast<double>(v));
  if (!(f > 0)) return 0;
  if (f >= n - 1) return n - 1;
  return static_cast<LONG>(f);
}

// Source positions of destination columns and rows. Column c of a
// destination (0 = its left edge) shows dx = c * fx; row k (0 = its top row)
// shows dy = H - (k + 1) * fy, a row in storage order.
float ColumnPos(int64_t c, float fx) { return static_cast<float>(static_cast<double>(c) * fx); }
float RowPos(int64_t k, LONG height, float fy) {
  return static_cast<float>(static_cast<double>(height) - static_cast<double>(k + 1) * fy);
}

// Rows of a picture, bound once per call: index and colour reads with the
// results of GetPixelIndex and GetPixelColorStrict (alpha requested).
struct SourceView {
  explicit SourceView(const PxImage& img)
      : bits(img.GetBits(0)),
        rowBytes(img.GetRowBytes()),
        width(static_cast<LONG>(img.GetWidth())),
        height(static_cast<LONG>(img.GetHeight())),
        bpp(img.GetBpp()),
        indexed(img.IsIndexed()),
        alpha(img.AlphaIsValid() ? img.AlphaGetPointer(0, 0) : nullptr) {
    if (const RGBQUAD* pal = img.GetPalette())
      std::copy_n(pal, std::min<DWORD>(img.GetNumColors(), 256), palette);
  }

  const BYTE* Row(LONG y) const { return bits + size_t(y) * rowBytes; }

  BYTE Index(const BYTE* row, LONG x) const {
    switch (bpp) {
      case 8: return row[x];
      case 4: return static_cast<BYTE>((row[x >> 1] >> (4 * (1 - (x & 1)))) & 15);
      case 1: return static_cast<BYTE>((row[x >> 3] >> (7 - (x & 7))) & 1);
      default: return 0;
    }
  }

  // Colour of an inside pixel without the alpha plane.
  RGBQUAD Plain(const BYTE* row, LONG x) const {
    if (indexed) return palette[Index(row, x)];
    const BYTE* p = row + 3 * size_t(x);
    return RGBQUAD{p[0], p[1], p[2], 0};
  }

  // Colour of an inside pixel, the alpha plane's byte in the fourth place.
  RGBQUAD Colour(LONG x, LONG y) const {
    RGBQUAD c = Plain(Row(y), x);
    if (alpha) c.rgbReserved = alpha[size_t(y) * size_t(width) + x];
    return c;
  }

  BYTE Alpha(LONG x, LONG y) const { return alpha[size_t(y) * size_t(width) + x]; }

  const BYTE* bits;
  DWORD rowBytes;
  LONG width;
  LONG height;
  DWORD bpp;
  bool indexed;
  const BYTE* alpha;
  RGBQUAD palette[256] = {};  // entries past the used ones stay black, as GetPaletteColor answers
};

// The smooth colour of Draw: the bilinear sample (method 2, edge rule 5) at
// (dx - 0.5, dy - 0.5), or the area average over fx x fy when the picture is
// shrunk in both directions. The per-axis parts of both are resolved once
// per column and per row; the result is exactly what
// GetInterpolatedPixelColor and GetAreaAverageColor answer.
class SmoothSampler {
 public:
  SmoothSampler(const PxImage& img, const SourceView& src, float fx, float fy)
      : m_Img(img), m_Src(src), m_Fx(fx), m_Fy(fy), m_Area(fx > 1 && fy > 1) {}

  void SetColumns(const std::vector<float>& dx) {
    SetAxis(dx, m_Fx, m_Src.width, m_ColLinear, m_ColArea);
    if (m_Area) GroupColumns();
  }
  void SetRows(const std::vector<float>& dy) {
    SetAxis(dy, m_Fy, m_Src.height, m_RowLinear, m_RowArea);
  }

  // The colours of every column of one row.
  void Row(size_t row, RGBQUAD* out) const {
    if (!m_Area) {
      for (size_t c = 0; c < m_ColLinear.size(); ++c)
        out[c] = Bilinear(m_ColLinear[c], m_RowLinear[row]);
      return;
    }
    constexpr size_t kLanes = 8;
    const Span& sy = m_RowArea[row];
    for (const Group& grp : m_Groups) {
      const size_t n = grp.cols.size();
      size_t i = 0;
      RGBQUAD lanes[kLanes];
      for (; i + kLanes <= n; i += kLanes) {
        Average<kLanes>(&grp.cols[i], sy, lanes);
        for (size_t l = 0; l < kLanes; ++l) out[grp.cols[i + l]] = lanes[l];
      }
      for (; i < n; ++i) Average<1>(&grp.cols[i], sy, &out[grp.cols[i]]);
    }
  }

 private:
  struct Linear {
    float raw;    // the position as asked
    LONG base;    // base cell of the clamped position
    bool far;     // the 2 x 2 window lies wholly outside
    LONG c0, c1;  // base and base + 1, repeated at the edges
    unsigned q;   // fraction in 1/256
    float f;      // fraction
  };
  struct Span {
    float lo, hi;  // the area along this axis
    LONG c1, c2;   // its first and last cell
    float w1, w2;  // the area's extent inside those cells
    bool v1, v2;   // whether it meets them at all
  };

  // The sample positions are half a cell before the destination positions.
  void SetAxis(const std::vector<float>& positions, float extent, LONG n,
               std::vector<Linear>& linear, std::vector<Span>& area) const {
    linear.clear();
    area.clear();
    for (float p : positions) {
      const float pos = p - 0.5f;
      if (m_Area)
        area.push_back(MakeArea(pos, extent, n));
      else
        linear.push_back(MakeLinear(pos, n));
    }
  }

  static Linear MakeLinear(float raw, LONG n) {
    Linear t{};
    t.raw = raw;
    const float p = ClampPosition(raw);
    t.base = BaseCell(p);
    t.far = t.base < -1 || t.base >= n;
    t.c0 = ClampCell(t.base, n);
    t.c1 = ClampCell(int64_t{t.base} + 1, n);
    t.q = pxsample::FractionQ(p, t.base);
    t.f = static_cast<float>(static_cast<double>(p) - t.base);
    return t;
  }

  static Span MakeArea(float centre, float extent, LONG n) {
    Span s{};
    s.lo = static_cast<float>(centre - extent / 2.0);
    s.hi = static_cast<float>(centre + extent / 2.0);
    s.c1 = static_cast<LONG>(ClampPosition(s.lo) + 0.5);
    s.c2 = static_cast<LONG>(ClampPosition(s.hi) + 0.5);
    auto meet = [&](LONG c, float& width, bool& valid) {
      const float lo = std::max(s.lo, static_cast<float>(c - 0.5));
      const float hi = std::min(s.hi, static_cast<float>(c + 0.5));
      valid = !(hi < lo);
      width = hi - lo;
    };
    meet(s.c1, s.w1, s.v1);
    meet(s.c2, s.w2, s.v2);
    return s;
  }

  RGBQUAD Bilinear(const Linear& tx, const Linear& ty) const {
    if (tx.far || ty.far) {
      return m_Img.GetInterpolatedPixelColor(tx.raw, ty.raw, PxImage::SampleBilinear,
                                             PxImage::EdgeRepeat);
    }
    const LONG w = m_Src.width;
    const LONG h = m_Src.height;
    if (!m_Src.indexed && tx.base >= 0 && tx.base + 1 < w && ty.base >= 0 && ty.base + 1 < h) {
      const BYTE* a0 =
          m_Src.alpha ? m_Src.alpha + size_t(ty.base) * size_t(w) + size_t(tx.base) : nullptr;
      return pxsample::MixBilinearFixed(tx.q, ty.q, m_Src.Row(ty.base) + 3 * size_t(tx.base),
                                        m_Src.Row(ty.base + 1) + 3 * size_t(tx.base), a0,
                                        a0 ? a0 + w : nullptr);
    }
    return pxsample::MixBilinear(tx.f, ty.f, m_Src.Colour(tx.c0, ty.c0), m_Src.Colour(tx.c1, ty.c0),
                                 m_Src.Colour(tx.c0, ty.c1), m_Src.Colour(tx.c1, ty.c1),
                                 m_Src.alpha != nullptr);
  }

  // The area average of N columns of one row whose areas span the same
  // number of cells, lane by lane. Each lane adds exactly as
  // GetAreaAverageColor does, in its order (corners, bottom and top edges,
  // left and right edges, interior rows), since float sums depend on it;
  // the lanes only let independent sums run side by side. Interior cells
  // weigh 1, where a float addition rounds as the double one does. Without
  // Clamp every cell of every lane lies inside the picture's columns.
  template <size_t N, bool Indexed, bool Clamp>
  void AverageLanes(const size_t* cols, const Span& sy, RGBQUAD* out) const {
    const LONG w = m_Src.width;
    const LONG h = m_Src.height;
    const bool hasAlpha = m_Src.alpha != nullptr;
    LONG x1[N], x2[N];
    double wBL[N], hBL[N], wTR[N], hTR[N];
    float sum[4][N] = {};  // red, green, blue, alpha
    for (size_t l = 0; l < N; ++l) {
      const Span& sx = m_ColArea[cols[l]];
      x1[l] = sx.c1;
      x2[l] = sx.c2;
      // A corner cell the area does not meet gives the all-zero rectangle.
      const bool bl = sx.v1 && sy.v1;
      const bool tr = sx.v2 && sy.v2;
      wBL[l] = bl ? sx.w1 : 0.0f;
      hBL[l] = bl ? sy.w1 : 0.0f;
      wTR[l] = tr ? sx.w2 : 0.0f;
      hTR[l] = tr ? sy.w2 : 0.0f;
    }
    struct Row {
      const BYTE* pixels;
      const BYTE* alpha;
    };
    auto rowOf = [&](LONG y) {
      const LONG cy = ClampCell(y, h);
      return Row{m_Src.Row(cy), hasAlpha ? m_Src.alpha + size_t(cy) * size_t(w) : nullptr};
    };
    // Channel bytes of the cells (xs[l] + dx) of a row.
    auto fetch = [&](const Row& row, const LONG* xs, LONG dx, double (&v)[4][N]) {
      for (size_t l = 0; l < N; ++l) {
        const LONG x = Clamp ? ClampCell(int64_t{xs[l]} + dx, w) : xs[l] + dx;
        if constexpr (Indexed) {
          const RGBQUAD c = m_Src.palette[m_Src.Index(row.pixels, x)];
          v[0][l] = c.rgbRed;
          v[1][l] = c.rgbGreen;
          v[2][l] = c.rgbBlue;
        } else {
          const BYTE* p = row.pixels + 3 * size_t(x);
          v[0][l] = p[2];
          v[1][l] = p[1];
          v[2][l] = p[0];
        }
        v[3][l] = row.alpha ? row.alpha[x] : 0;
      }
    };
    const size_t channels = hasAlpha ? 4 : 3;
    // A cell of weight 0 in every lane changes no sum (they are never -0).
    auto add = [&](const LONG* xs, LONG dx, LONG y, const double* weight) {
      if (std::all_of(weight, weight + N, [](double wt) { return wt == 0; })) return;
      double v[4][N];
      fetch(rowOf(y), xs, dx, v);
      for (size_t k = 0; k < channels; ++k)
        for (size_t l = 0; l < N; ++l) sum[k][l] = static_cast<float>(sum[k][l] + v[k][l] * weight[l]);
    };
    auto product = [](const double* p, const double* q, double* out) {
      for (size_t l = 0; l < N; ++l) out[l] = static_cast<float>(p[l] * q[l]);
    };
    double corner[N];
    product(wBL, hBL, corner);
    add(x1, 0, sy.c1, corner);
    product(wTR, hBL, corner);
    add(x2, 0, sy.c1, corner);
    product(wBL, hTR, corner);
    add(x1, 0, sy.c2, corner);
    product(wTR, hTR, corner);
    add(x2, 0, sy.c2, corner);
    const LONG cells = x2[0] - x1[0];
    for (LONG i = 1; i < cells; ++i) {
      add(x1, i, sy.c1, hBL);
      add(x1, i, sy.c2, hTR);
    }
    for (LONG y = sy.c1 + 1; y < sy.c2; ++y) {
      add(x1, 0, y, wBL);
      add(x2, 0, y, wTR);
    }
    for (LONG y = sy.c1 + 1; y < sy.c2; ++y) {
      const Row row = rowOf(y);
      for (LONG i = 1; i < cells; ++i) {
        double v[4][N];
        fetch(row, x1, i, v);
        for (size_t k = 0; k < channels; ++k)
          for (size_t l = 0; l < N; ++l) sum[k][l] += static_cast<float>(v[k][l]);
      }
    }
    for (size_t l = 0; l < N; ++l) {
      const Span& sx = m_ColArea[cols[l]];
      const double total = static_cast<float>(static_cast<double>(sx.hi - sx.lo) *
                                              static_cast<double>(sy.hi - sy.lo));
      out[l].rgbRed = ClampToByte(sum[0][l] / total);
      out[l].rgbGreen = ClampToByte(sum[1][l] / total);
      out[l].rgbBlue = ClampToByte(sum[2][l] / total);
      out[l].rgbReserved = hasAlpha ? ClampToByte(sum[3][l] / total) : 0;
    }
  }

  // The average of N columns, the cell reads checked only where a lane's
  // cells reach past the picture's edge columns.
  template <size_t N>
  void Average(const size_t* cols, const Span& sy, RGBQUAD* out) const {
    bool inside = true;
    for (size_t l = 0; l < N; ++l) {
      const Span& sx = m_ColArea[cols[l]];
      inside = inside && sx.c1 >= 0 && sx.c2 < m_Src.width;
    }
    if (m_Src.indexed)
      inside ? AverageLanes<N, true, false>(cols, sy, out)
             : AverageLanes<N, true, true>(cols, sy, out);
    else
      inside ? AverageLanes<N, false, false>(cols, sy, out)
             : AverageLanes<N, false, true>(cols, sy, out);
  }

  // Columns grouped by how many cells their areas span, so that lanes of
  // one group share the loop structure.
  void GroupColumns() {
    m_Groups.clear();
    for (size_t c = 0; c < m_ColArea.size(); ++c) {
      const LONG cells = m_ColArea[c].c2 - m_ColArea[c].c1;
      auto it = std::find_if(m_Groups.begin(), m_Groups.end(),
                             [&](const Group& grp) { return grp.cells == cells; });
      if (it == m_Groups.end()) it = m_Groups.insert(m_Groups.end(), Group{cells, {}});
      it->cols.push_back(c);
    }
  }

  const PxImage& m_Img;
  const SourceView& m_Src;
  float m_Fx;
  float m_Fy;
  bool m_Area;
  std::vector<Linear> m_ColLinear, m_RowLinear;
  std::vector<Span> m_ColArea, m_RowArea;
  struct Group {
    LONG cells;
    std::vector<size_t> cols;
  };
  std::vector<Group> m_Groups;
};

// Runs rows(first, last) over 0..count-1 in bands on a few threads when the
// work is large (a unit of work is about one plainly copied pixel; a band
// is worth a thread from about a millisecond of it). Each row is computed
// on its own, so the split never changes a pixel; a thread that cannot be
// started leaves its band to this one.
template <class Rows>
void ForRowBands(LONG count, uint64_t work, Rows rows) {
  constexpr uint64_t kWorkPerThread = uint64_t{1} << 20;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const uint64_t wanted = std::min<uint64_t>({cores, 8, work / kWorkPerThread, uint64_t(count)});
  if (wanted <= 1) {
    rows(0, count);
    return;
  }
  const LONG bands = static_cast<LONG>(wanted);
  auto bound = [&](LONG i) { return static_cast<LONG>(int64_t{count} * i / bands); };
  std::vector<std::thread> helpers;
  LONG started = 1;
  try {
    helpers.reserve(size_t(bands) - 1);
    for (; started < bands; ++started)
      helpers.emplace_back(rows, bound(started), bound(started + 1));
  } catch (const std::exception&) {
    // Fewer threads: this one takes the bands that found none.
  }
  rows(0, bound(1));
  if (started < bands) rows(bound(started), count);
  for (std::thread& t : helpers) t.join();
}

inline void PutPixel(BYTE* d, RGBQUAD c) {
  d[0] = c.rgbBlue;
  d[1] = c.rgbGreen;
  d[2] = c.rgbRed;
  d[3] = 255;
}

// The part of [a, a + n) inside [lo, hi), for the paint box of one axis.
struct Range {
  LONG first;
  LONG last;  // exclusive
  LONG Size() const { return last - first; }
};
Range Overlap(int64_t a, int64_t n, LONG lo, LONG hi) {
  const int64_t first = std::clamp<int64_t>(a, lo, hi);
  const int64_t last = std::clamp<int64_t>(a + n, lo, hi);
  return Range{static_cast<LONG>(first), static_cast<LONG>(std::max(first, last))};
}

// The canvas's clip box, narrowed by an optional logical rectangle; never
// inverted.
RECT ClipBox(const PxCanvas& canvas, const RECT* clip) {
  RECT box = canvas.GetClipBox();
  if (clip) {
    box.left = std::max(box.left, clip->left);
    box.top = std::max(box.top, clip->top);
    box.right = std::min(box.right, clip->right);
    box.bottom = std::min(box.bottom, clip->bottom);
  }
  box.right = std::max(box.right, box.left);
  box.bottom = std::max(box.bottom, box.top);
  return box;
}

// Combines one channel byte with the destination by the truth table of a
// raster operation, the pattern being white.
inline BYTE RasterOp(BYTE table, BYTE s, BYTE d) {
  BYTE out = 0;
  for (int sBit = 0; sBit < 2; ++sBit) {
    for (int dBit = 0; dBit < 2; ++dBit) {
      if ((table >> (4 + 2 * sBit + dBit)) & 1)
        out |= static_cast<BYTE>((sBit ? s : BYTE(~s)) & (dBit ? d : BYTE(~d)));
    }
  }
  return out;
}

// Nearest-pixel stretch of the whole picture (Stretch, DrawMasked and the
// pattern copy); with a key, pixels of that colour keep the canvas.
void StretchInto(const PxImage& img, PxCanvas& canvas, LONG x, LONG y, LONG cx, LONG cy, DWORD rop,
                 const RGBQUAD* key) {
  if (cx == 0 || cy == 0) return;
  const LONG W = static_cast<LONG>(img.GetWidth());
  const LONG H = static_cast<LONG>(img.GetHeight());
  // A negative extent mirrors: the destination then spans (x + cx, x).
  const bool mirrorX = cx < 0;
  const bool mirrorY = cy < 0;
  const int64_t width = mirrorX ? -int64_t{cx} : cx;
  const int64_t height = mirrorY ? -int64_t{cy} : cy;
  const int64_t left = mirrorX ? int64_t{x} + cx : x;
  const int64_t top = mirrorY ? int64_t{y} + cy : y;

  const RECT box = ClipBox(canvas, nullptr);
  const Range cols = Overlap(left, width, box.left, box.right);
  const Range rows = Overlap(top, height, box.top, box.bottom);
  if (cols.Size() <= 0 || rows.Size() <= 0) return;
  const size_t pw = size_t(cols.Size());
  const size_t ph = size_t(rows.Size());

  const float fx = static_cast<float>(static_cast<double>(W) / static_cast<double>(width));
  const float fy = static_cast<float>(static_cast<double>(H) / static_cast<double>(height));
  std::vector<LONG> sx(pw), sy(ph);
  for (size_t c = 0; c < pw; ++c) {
    int64_t k = int64_t{cols.first} + int64_t(c) - left;
    if (mirrorX) k = width - 1 - k;
    sx[c] = NearestCell(ColumnPos(k, fx), W);
  }
  for (size_t r = 0; r < ph; ++r) {
    int64_t k = int64_t{rows.first} + int64_t(r) - top;
    if (mirrorY) k = height - 1 - k;
    sy[r] = NearestCell(RowPos(k, H, fy), H);
  }

  const SourceView src(img);
  const POINT origin = canvas.GetOrigin();
  BYTE* const firstRow = canvas.GetRow(static_cast<LONG>(int64_t{rows.first} - origin.y)) +
                         4 * size_t(int64_t{cols.first} - origin.x);
  const size_t stride = size_t(canvas.GetStride());
  const BYTE table = static_cast<BYTE>((rop >> 16) & 0xFF);
  const bool copy = table == ((SRCCOPY >> 16) & 0xFF);
  auto paintRows = [&](LONG first, LONG last) {
    for (LONG r = first; r < last; ++r) {
      BYTE* d = firstRow + size_t(r) * stride;
      const BYTE* s = src.Row(sy[size_t(r)]);
      for (size_t c = 0; c < pw; ++c, d += 4) {
        const RGBQUAD colour = src.Plain(s, sx[c]);
        if (key && colour.rgbBlue == key->rgbBlue && colour.rgbGreen == key->rgbGreen &&
            colour.rgbRed == key->rgbRed)
          continue;
        if (copy) {
          PutPixel(d, colour);
          continue;
        }
        d[0] = RasterOp(table, colour.rgbBlue, d[0]);
        d[1] = RasterOp(table, colour.rgbGreen, d[1]);
        d[2] = RasterOp(table, colour.rgbRed, d[2]);
        d[3] = 255;
      }
    }
  };
  ForRowBands(static_cast<LONG>(ph), uint64_t(pw) * ph, paintRows);
}

}  // namespace

LONG PxImage::Draw(PxCanvas* canvas, const RECT& rect, const RECT* clip, bool smooth) const {
  return Draw(canvas, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, clip,
              smooth);
}

LONG PxImage::Draw(PxCanvas* canvas, LONG x, LONG y, LONG cx, LONG cy, const RECT* clip,
                   bool smooth) const {
  if (!m_Dib || !canvas || !canvas->IsValid() || cx == 0 || cy == 0 || !m_Info.Enabled) return 0;
  const LONG W = m_Header.biWidth;
  const LONG H = m_Header.biHeight;
  if (cx < 0) cx = W;
  if (cy < 0) cy = H;
  const bool transparent = m_Info.TransparentIndex >= 0;
  const bool alpha = m_Alpha != nullptr;
  const bool blending = transparent || alpha || m_Info.PaletteAlpha;

  const RECT box = ClipBox(*canvas, clip);
  const Range cols = Overlap(x, cx, box.left, box.right);
  const Range rows = Overlap(y, cy, box.top, box.bottom);
  if (cols.Size() <= 0 || rows.Size() <= 0) return 1;
  const size_t pw = size_t(cols.Size());
  const size_t ph = size_t(rows.Size());

  // Source cell (and for the smooth colour, position) of every column and row.
  const bool natural = cx == W && cy == H;
  const float fx = static_cast<float>(static_cast<double>(W) / cx);
  const float fy = static_cast<float>(static_cast<double>(H) / cy);
  std::vector<LONG> sx(pw), sy(ph);
  std::vector<float> dx(pw), dy(ph);
  for (size_t c = 0; c < pw; ++c) {
    const int64_t k = int64_t{cols.first} + int64_t(c) - x;
    if (natural) {
      sx[c] = static_cast<LONG>(k);
    } else {
      dx[c] = ColumnPos(k, fx);
      sx[c] = NearestCell(dx[c], W);
    }
  }
  for (size_t r = 0; r < ph; ++r) {
    const int64_t k = int64_t{rows.first} + int64_t(r) - y;
    if (natural) {
      sy[r] = static_cast<LONG>(H - 1 - k);
    } else {
      dy[r] = RowPos(k, H, fy);
      sy[r] = NearestCell(dy[r], H);
    }
  }

  const SourceView src(*this);
  const bool sampled = smooth && !natural;
  SmoothSampler sampler(*this, src, fx, fy);
  if (sampled) {
    sampler.SetColumns(dx);
    sampler.SetRows(dy);
  }

  const POINT origin = canvas->GetOrigin();
  BYTE* const firstRow = canvas->GetRow(static_cast<LONG>(int64_t{rows.first} - origin.y)) +
                         4 * size_t(int64_t{cols.first} - origin.x);
  const size_t stride = size_t(canvas->GetStride());
  // Blending reads the background; the other paths write every pixel.
  const int alphaScale = m_Info.AlphaMax + 1;
  const LONG cit = m_Info.TransparentIndex;
  const RGBQUAD ct = GetTransparentColor();
  const bool paletteAlpha = m_Info.PaletteAlpha;

  auto paintRows = [&](LONG first, LONG last) {
    std::vector<RGBQUAD> smoothRow(sampled ? pw : 0);
    for (LONG r = first; r < last; ++r) {
      BYTE* d = firstRow + size_t(r) * stride;
      const LONG srow = sy[size_t(r)];
      const BYTE* s = src.Row(srow);
      if (sampled) sampler.Row(size_t(r), smoothRow.data());
      // The colour a scaled or natural-size destination pixel shows.
      auto colourAt = [&](size_t c) { return sampled ? smoothRow[c] : src.Plain(s, sx[c]); };
      if (!blending) {
        if (!sampled && !src.indexed) {
          for (size_t c = 0; c < pw; ++c, d += 4) {
            const BYTE* p = s + 3 * size_t(sx[c]);
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
            d[3] = 255;
          }
        } else {
          for (size_t c = 0; c < pw; ++c, d += 4) PutPixel(d, colourAt(c));
        }
        continue;
      }
      for (size_t c = 0; c < pw; ++c, d += 4) {
        unsigned a = alpha ? src.Alpha(sx[c], srow) : 255;
        a = (a * unsigned(alphaScale)) >> 8;
        RGBQUAD colour = colourAt(c);
        if (src.indexed) {
          const BYTE ci = src.Index(s, sx[c]);
          // The entry's own alpha, also when the colour is a smooth sample
          // (whose fourth byte is not the entry's).
          if (paletteAlpha) a = (a * (src.palette[ci].rgbReserved + 1u)) >> 8;
          if (transparent && LONG{ci} == cit) continue;
        } else if (transparent && std::memcmp(&colour, &ct, sizeof colour) == 0) {
          continue;
        }
        if (a == 0) continue;
        if (a == 255) {
          PutPixel(d, colour);
          continue;
        }
        const unsigned na = 255 - a;
        d[0] = static_cast<BYTE>((d[0] * na + colour.rgbBlue * a) >> 8);
        d[1] = static_cast<BYTE>((d[1] * na + colour.rgbGreen * a) >> 8);
        d[2] = static_cast<BYTE>((d[2] * na + colour.rgbRed * a) >> 8);
        d[3] = 255;
      }
    }
  };
  // Rough cost of a row: the cells an area average reads, else a few.
  const uint64_t perPixel =
      sampled ? uint64_t(std::max(1.0f, fx) * std::max(1.0f, fy)) + 8 : (blending ? 3 : 1);
  ForRowBands(static_cast<LONG>(ph), uint64_t(pw) * ph * perPixel, paintRows);
  return 1;
}

LONG PxImage::Stretch(PxCanvas* canvas, const RECT& rect, DWORD rop) const {
  return Stretch(canvas, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, rop);
}

LONG PxImage::Stretch(PxCanvas* canvas, LONG x, LONG y, LONG cx, LONG cy, DWORD rop) const {
  if (!m_Dib || !canvas || !canvas->IsValid()) return 0;
  StretchInto(*this, *canvas, x, y, cx, cy, rop, nullptr);
  return 1;
}

LONG PxImage::DrawMasked(PxCanvas* canvas, const RECT& rect) const {
  return DrawMasked(canvas, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

LONG PxImage::DrawMasked(PxCanvas* canvas, LONG x, LONG y, LONG cx, LONG cy) const {
  if (!m_Dib || !canvas || !canvas->IsValid() || cx == 0 || cy == 0 || !m_Info.Enabled) return 0;
  if (cx < 0) cx = m_Header.biWidth;
  if (cy < 0) cy = m_Header.biHeight;
  if (m_Info.TransparentIndex < 0) {
    StretchInto(*this, *canvas, x, y, cx, cy, SRCCOPY, nullptr);
    return 1;
  }
  // Pixels of the transparent colour (red, green and blue) keep the canvas.
  RGBQUAD key = m_Header.biBitCount > 8
                    ? m_Info.TransparentColor
                    : GetPaletteColor(static_cast<BYTE>(m_Info.TransparentIndex));
  key.rgbReserved = 0;
  StretchInto(*this, *canvas, x, y, cx, cy, SRCCOPY, &key);
  return 1;
}

LONG PxImage::PaintWithPatternBrush(PxCanvas* canvas, LONG x, LONG y) const {
  if (!m_Dib || !canvas || !canvas->IsValid() || !m_Info.Enabled) return 0;
  // A tile of the picture's own size with its origin at (x, y) is one copy.
  StretchInto(*this, *canvas, x, y, m_Header.biWidth, m_Header.biHeight, SRCCOPY, nullptr);
  return 1;
}

LONG PxImage::TileInto(PxCanvas* canvas, const RECT* rect) const {
  if (!m_Dib || !canvas || !canvas->IsValid() || !rect) return 0;
  const LONG W = m_Header.biWidth;
  const LONG H = m_Header.biHeight;
  // Only the tiles that meet the clip box are drawn.
  const RECT box = canvas->GetClipBox();
  const int64_t right = std::min<int64_t>(rect->right, box.right);
  const int64_t bottom = std::min<int64_t>(rect->bottom, box.bottom);
  const int64_t skipX = std::max<int64_t>(0, int64_t{box.left} - rect->left) / W;
  const int64_t skipY = std::max<int64_t>(0, int64_t{box.top} - rect->top) / H;
  for (int64_t ty = rect->top + skipY * H; ty < bottom; ty += H) {
    for (int64_t tx = rect->left + skipX * W; tx < right; tx += W) {
      const RECT tile{static_cast<LONG>(tx), static_cast<LONG>(ty),
                      static_cast<LONG>(std::min<int64_t>(tx + W, rect->right)),
                      static_cast<LONG>(std::min<int64_t>(ty + H, rect->bottom))};
      Draw(canvas, tile.left, tile.top, -1, -1, &tile, false);
    }
  }
  return 1;
}

bool PxImage::DrawLayers(PxCanvas* canvas, const RECT& rect, const RECT* clip, bool smooth) const {
  return DrawLayers(canvas, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                    clip, smooth);
}

bool PxImage::DrawLayers(PxCanvas* canvas, LONG x, LONG y, LONG cx, LONG cy, const RECT* clip,
                         bool smooth) const {
  for (LONG n = 0;; ++n) {
    const PxImage* layer = GetLayerAt(n);
    if (!layer) return true;
    LONG ox = 0, oy = 0;
    layer->GetOffset(&ox, &oy);
    const LONG lx = static_cast<LONG>(int64_t{x} + ox);
    const LONG ly = static_cast<LONG>(int64_t{y} + oy);
    if (!layer->Draw(canvas, lx, ly, cx, cy, clip, smooth)) return false;
    if (!layer->DrawLayers(canvas, lx, ly, cx, cy, clip, smooth)) return false;
  }
}

bool PxImage::CreateFromRaster(const BYTE* bits, LONG width, LONG height, LONG stride,
                               RasterFormat format, bool topDown) {
  // The arguments are checked before anything is destroyed, so a bad call
  // leaves the picture as it was.
  int bytesPerPixel = 0;
  switch (format) {
    case RasterBGR24: bytesPerPixel = 3; break;
    case RasterBGRX32:
    case RasterBGRA32: bytesPerPixel = 4; break;
  }
  if (bytesPerPixel == 0) {
    SetLastError("PxImage::CreateFromRaster : unknown raster format");
    return false;
  }
  if (!bits) {
    SetLastError("PxImage::CreateFromRaster : no raster");
    return false;
  }
  if (width <= 0 || height <= 0) {
    SetLastError("PxImage::Create : width and height must be greater than zero");
    return false;
  }
  if (int64_t{stride} < int64_t{width} * bytesPerPixel) {
    SetLastError("PxImage::CreateFromRaster : stride shorter than a row");
    return false;
  }
  const uint64_t rowBytes = ((uint64_t(width) * 24 + 31) / 32) * 4;
  if (rowBytes * uint64_t(height) > PXIMAGE_MAX_MEMORY) {
    SetLastError("PXIMAGE_MAX_MEMORY exceeded");
    return false;
  }
  if (IsAlias()) {
    SetLastError("PxImage::CreateFromRaster: the picture shares the buffers of another picture");
    return false;
  }
  if (!Destroy()) return false;
  if (!Create(DWORD(width), DWORD(height), 24, 0)) return false;
  const bool withAlpha = format == RasterBGRA32;
  if (withAlpha && !AlphaCreate()) {
    SetLastError("PxImage::CreateFromRaster : no memory for the alpha plane");
    Destroy();
    return false;
  }
  // Rows are copied independently: bands of them on several threads.
  ForRowBands(height, uint64_t(width) * uint64_t(height), [&](LONG first, LONG last) {
    for (LONG r = first; r < last; ++r) {
      const LONG from = topDown ? height - 1 - r : r;
      const BYTE* s = bits + size_t(from) * size_t(stride);
      BYTE* d = GetBits(DWORD(r));
      if (bytesPerPixel == 3) {
        std::memcpy(d, s, size_t(width) * 3);
        continue;
      }
      BYTE* a = withAlpha ? m_Alpha + size_t(r) * size_t(width) : nullptr;
      for (LONG c = 0; c < width; ++c, s += 4, d += 3) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        if (a) a[c] = s[3];
      }
    }
  });
  return true;
}
