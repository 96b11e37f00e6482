// PxImage: blurs built on the Gaussian blur (selective blur, unsharp mask),
// the ramps of the text blur, and red-eye removal.
//
// A palette picture that is not grey is worked on as a 24-bit copy and the
// result mapped back onto its palette: this picture never changes depth and
// stays as it was when a step fails.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_handover.h"
#include "imagelib/filters/bytevalues.h"
#include "imagelib/filters/neighbourhood.h"

namespace {

// The picture a derived blur works on: the picture itself when it is 24-bit
// or grey, else a 24-bit copy whose palette and depth are kept to reduce
// the result back.
class TrueColourWork {
 public:
  explicit TrueColourWork(PxImage& img) : m_Image(img), m_Bpp(img.GetBpp()) {
    if (m_Bpp == 24 || (m_Bpp == 8 && img.IsGrayScale())) return;
    m_Palette.assign(img.GetPalette(), img.GetPalette() + img.GetNumColors());
    m_Raised.emplace(img);
    if (!m_Raised->IsValid() || !m_Raised->IncreaseBpp(24)) {
      img.SetLastError(m_Raised->GetLastError());
      m_Failed = true;
    }
  }

  bool Failed() const { return m_Failed; }
  PxImage& Picture() { return m_Raised ? *m_Raised : m_Image; }
  // Maps a result made from Picture() back onto the saved palette.
  void Reduce(PxImage& result, bool diffusion) const {
    if (!m_Palette.empty()) result.DecreaseBpp(m_Bpp, diffusion, m_Palette, 0);
  }

 private:
  PxImage& m_Image;
  DWORD m_Bpp;
  std::vector<RGBQUAD> m_Palette;
  std::optional<PxImage> m_Raised;
  bool m_Failed = false;
};

// A working copy with pixels of its own; otherwise its reason becomes img's.
bool Copied(PxImage& img, const PxImage& copy) {
  if (copy.IsValid()) return true;
  img.SetLastError(copy.GetLastError());
  return false;
}

struct Box {
  LONG xmin, xmax, ymin, ymax;
  bool Empty() const { return xmin >= xmax || ymin >= ymax; }
};

// The selection box clamped to the picture, or the whole picture.
Box WorkBox(const PxImage& img) {
  const LONG w = LONG(img.GetWidth()), h = LONG(img.GetHeight());
  if (!img.SelectionIsValid()) return Box{0, w, 0, h};
  RECT r;
  img.SelectionGetBox(r);
  return Box{std::max<LONG>(r.left, 0), std::min<LONG>(r.right, w), std::max<LONG>(r.bottom, 0),
             std::min<LONG>(r.top, h)};
}

}  // namespace

bool PxImage::SelectiveBlur(float radius, BYTE threshold, PxImage* dst) {
  if (!m_Dib) return false;
  if (dst == this) dst = nullptr;
  TrueColourWork work(*this);
  if (work.Failed()) return false;
  PxImage t(work.Picture());
  if (!Copied(*this, t)) return false;
  PxImage d(t);
  if (!Copied(*this, d)) return false;

  const int lo = std::max(0, 128 - int(threshold)), hi = std::min(255, 128 + int(threshold));
  static const LONG kHighPass[9] = {-100, -100, -100, -100, 801, -100, -100, -100, -100};
  if (!t.Filter(kHighPass, 3, 800, 128)) {
    SetLastError(t.GetLastError());
    return false;
  }
  if (!t.SelectionIsValid()) {
    if (!t.SelectionCreate()) return false;
    t.SelectionClear(255);
  }
  const Box box = WorkBox(t);
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    SetProgress(LONG(int64_t{y - box.ymin} * 100 / (box.ymax - box.ymin)));
    if (GetEscape()) break;
    for (LONG x = box.xmin; x < box.xmax; ++x) {
      if (!t.SelectionIsInsideStrict(x, y)) continue;
      const RGBQUAD c = t.GetPixelColorStrict(x, y, false);
      const auto out = [&](BYTE v) { return v < lo || v > hi; };
      if (out(c.rgbRed) || out(c.rgbGreen) || out(c.rgbBlue)) t.SelectionSetPixel(x, y, 0);
    }
  }
  d.SelectionCopy(t);
  if (!d.GaussianBlur(radius)) {
    SetLastError(d.GetLastError());
    return false;
  }
  // A cancel leaves the picture as it was: the blur stopped part way.
  if (GetEscape()) return true;
  // The mask was only the blur's; the result keeps this picture's selection.
  if (SelectionIsValid()) d.SelectionCopy(*this);
  else d.SelectionDelete();
  work.Reduce(d, false);
  return HandOver(dst ? *dst : *this, d, "SelectiveBlur");
}

bool PxImage::UnsharpMask(float radius, float amount, LONG threshold) {
  if (!m_Dib) return false;
  TrueColourWork work(*this);
  if (work.Failed()) return false;
  PxImage& w = work.Picture();
  const Box box = WorkBox(w);
  if (box.Empty()) return false;
  PxImage u;
  if (!w.GaussianBlur(radius, &u)) {
    if (&w != this) SetLastError(w.GetLastError());
    return false;
  }
  const LONG bytes = LONG(w.GetBpp() / 8);
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    if (GetEscape()) break;
    SetProgress(LONG((y - box.ymin) * (100.0 / (box.ymax - box.ymin))));
    const BYTE* src = w.GetBits(DWORD(y));
    BYTE* blurred = u.GetBits(DWORD(y));
    for (LONG x = box.xmin; x < box.xmax; ++x) {
      if (!w.SelectionIsInsideStrict(x, y)) continue;
      for (LONG z = x * bytes; z < (x + 1) * bytes; ++z) {
        const int diff = int(src[z]) - int(blurred[z]);
        blurred[z] = std::abs(diff) < threshold ? src[z] : TruncClamp(src[z] + double(amount) * diff);
      }
    }
  }
  // A cancel leaves the picture as it was rather than half blurred.
  if (GetEscape()) return true;
  work.Reduce(u, false);
  return HandOver(*this, u, "UnsharpMask");
}

bool PxImage::TextBlur(BYTE threshold, BYTE decay, BYTE maxDepth, bool horizontal, bool vertical,
                       PxImage* dst) {
  if (!m_Dib) return false;
  if (dst == this) dst = nullptr;
  TrueColourWork work(*this);
  if (work.Failed()) return false;
  PxImage& w = work.Picture();
  PxImage t(w);
  if (!Copied(*this, t)) return false;
  const BYTE bytes = BYTE(w.GetBpp() / 8);
  if (horizontal) TextBlurPass(threshold, decay, maxDepth, &w, &t, bytes);
  if (vertical) {
    PxImage s(w);
    if (!Copied(*this, s)) return false;
    if (!s.RotateLeft() || !t.RotateLeft()) return false;
    TextBlurPass(threshold, decay, maxDepth, &s, &t, bytes);
    if (!t.RotateRight()) return false;
  }
  if (w.SelectionIsValid()) {
    const LONG width = LONG(w.GetWidth()), height = LONG(w.GetHeight());
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x)
        if (!w.SelectionIsInsideStrict(x, y)) t.SetPixelColorStrict(x, y, w.GetPixelColorStrict(x, y, true));
  }
  if (GetEscape()) return true;
  work.Reduce(t, true);
  return HandOver(dst ? *dst : *this, t, "TextBlur");
}

void PxImage::TextBlurPass(BYTE threshold, BYTE decay, BYTE maxDepth, PxImage* src, PxImage* dst,
                           BYTE bytesPerPixel) {
  if (!src || !dst || !src->IsValid() || !dst->IsValid()) return;
  const int m = std::max<int>(maxDepth, 1);
  const LONG W = LONG(src->GetWidth()), H = LONG(src->GetHeight());
  const LONG B = bytesPerPixel;
  if (W == 0 || H == 0 || B < 1 || dst->GetWidth() != src->GetWidth() || dst->GetHeight() != src->GetHeight() ||
      LONG(src->GetBpp()) < 8 * B || dst->GetBpp() != src->GetBpp())
    return;
  const LONG N = W * B;
  const double f = 100.0 / H / B;
  const int t = threshold, d = decay;

  // Writes the ramp of `run` pixels from o[x] toward the neighbour's value.
  const auto ramp = [&](BYTE* o, LONG x, LONG dir, LONG run, int from, int to) {
    int depth = d > 1 ? run / d + 1 : run;
    depth = std::min(depth, m);
    const int step = (to - from) / (depth + 1);
    for (int k = depth - 1; k >= 1; --k) o[x + dir * k * B] = BYTE(o[x] + step * (k + 1));
  };

  for (LONG n = 0; n < B; ++n) {
    for (LONG y = 1; y < H - 1; ++y) {
      if (GetEscape()) break;
      SetProgress(LONG(y * f * (n + 1)));
      const BYTE* r = src->GetBits(DWORD(y));
      const BYTE* rn = src->GetBits(DWORD(y + 1));
      const BYTE* rp = src->GetBits(DWORD(y - 1));
      BYTE* o = dst->GetBits(DWORD(y));

      // Left to right, staying inside the row: the neighbour x + B exists.
      for (LONG x = n; x + B <= N - 1; x += B) {
        const int pivot = int(r[x + B]) - t;
        for (const BYTE* side : {rn, rp}) {
          const BYTE* other = side == rn ? rp : rn;
          if (!(r[x] < pivot && side[x + B] < pivot && other[x] >= pivot)) continue;
          LONG z = x + B;
          while (z < N && side[z] < r[x + B] && r[x + B] <= r[z]) z += B;
          ramp(o, x, 1, (z - x) / B, r[x], r[x + B]);
        }
      }
      // Right to left, down to the row's first pixel.
      for (LONG x = N - 1 - n; x - B >= 0; x -= B) {
        const int pivot = int(r[x - B]) - t;
        for (const BYTE* side : {rn, rp}) {
          const BYTE* other = side == rn ? rp : rn;
          if (!(r[x] < pivot && side[x - B] < pivot && other[x] >= pivot)) continue;
          LONG z = x - B;
          while (z > n && z - B >= 0 && side[z] < r[x - B] && r[x - B] <= r[z]) z -= B;
          ramp(o, x, -1, (x - z) / B, r[x], r[x - B]);
        }
      }
    }
  }
}

bool PxImage::RedEyeRemove(float strength) {
  if (!m_Dib) return false;
  const Box box = WorkBox(*this);
  if (box.Empty()) return false;
  const float s = std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 0.0f;
  const double cx = 0.5 * (double(box.xmax) + box.xmin), cy = 0.5 * (double(box.ymax) + box.ymin);
  const double area = double(box.xmax - box.xmin) * double(box.ymax - box.ymin);
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    SetProgress(LONG(int64_t{y - box.ymin} * 100 / (box.ymax - box.ymin)));
    if (GetEscape()) break;
    for (LONG x = box.xmin; x < box.xmax; ++x) {
      if (!SelectionIsInsideStrict(x, y)) continue;
      const float dist = float((x - cx) * (x - cx) + (y - cy) * (y - cy));
      float a = float(1.0 - 5.0 * dist / area);
      if (a < 0.0f) a = 0.0f;
      a *= s;
      RGBQUAD c = GetPixelColorStrict(x, y, true);
      c.rgbRed = TruncClamp(a * double(std::min(c.rgbGreen, c.rgbBlue)) + (1.0 - a) * c.rgbRed);
      SetPixelColorStrict(x, y, c, false);
    }
  }
  return true;
}
