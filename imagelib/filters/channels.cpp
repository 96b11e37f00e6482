// PxImage: splitting a picture into one 8-bit grey picture per channel of a
// colour space, combining channel pictures back, and the channel-wise
// smoothing that does both around a curvature flow on each channel.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/filters/bytevalues.h"
#include "imagelib/core/pximage_handover.h"
#include "imagelib/filters/colourspace.h"
#include "imagelib/filters/greylevels.h"
#include "imagelib/filters/neighbourhood.h"

namespace {

using Channels = std::array<BYTE, 4>;

// Builds one grey picture per non-null output from the channels `split`
// gives for each colour, then hands each to its output. False (the reason
// in `img`) when a picture cannot be made; no output changes then.
template <class Split>
bool SplitInto(PxImage& img, PxImage* const* outputs, int count, Split split) {
  if (!img.IsValid()) return false;
  if (std::none_of(outputs, outputs + count, [](PxImage* p) { return p != nullptr; })) return false;
  const LONG w = LONG(img.GetWidth()), h = LONG(img.GetHeight());

  std::array<PxImage, 4> planes;
  for (int i = 0; i < count; ++i) {
    if (!outputs[i]) continue;
    if (!planes[size_t(i)].Create(DWORD(w), DWORD(h), 8, 0)) {
      img.SetLastError(planes[size_t(i)].GetLastError());
      return false;
    }
  }
  const pxfilter::PixelReader read(img);
  for (LONG y = 0; y < h; ++y) {
    std::array<BYTE*, 4> rows{};
    for (int i = 0; i < count; ++i)
      if (outputs[i]) rows[size_t(i)] = planes[size_t(i)].GetBits(DWORD(y));
    for (LONG x = 0; x < w; ++x) {
      const Channels c = split(read(x, y));
      for (int i = 0; i < count; ++i)
        if (rows[size_t(i)]) rows[size_t(i)][x] = c[size_t(i)];
    }
  }
  for (int i = 0; i < count; ++i) {
    if (!outputs[i]) continue;
    planes[size_t(i)].SetGrayPalette();
    if (!HandOver(*outputs[i], planes[size_t(i)], "Split")) {
      img.SetLastError(outputs[i]->GetLastError());
      return false;
    }
  }
  return true;
}

// The three channels of a colour of one space, first to third.
template <RGBQUAD (*Convert)(RGBQUAD)>
bool SplitThree(PxImage& img, PxImage* a, PxImage* b, PxImage* c) {
  PxImage* const outputs[3] = {a, b, c};
  return SplitInto(img, outputs, 3, [](RGBQUAD rgb) {
    const RGBQUAD v = Convert(rgb);
    return Channels{v.rgbRed, v.rgbGreen, v.rgbBlue, 0};
  });
}

RGBQUAD AsRGB(RGBQUAD c) { return c; }

// A channel picture must be an 8-bit picture other than the one it goes into.
bool ChannelUsable(PxImage& img, const PxImage* channel, const char* who) {
  char text[256];
  if (channel == &img) {
    std::snprintf(text, sizeof text, "%s: a channel can't be the picture itself", who);
  } else if (!channel->IsValid() || channel->GetBpp() != 8) {
    std::snprintf(text, sizeof text, "%s: a channel must be an 8-bit picture", who);
  } else {
    return true;
  }
  img.SetLastError(text);
  return false;
}

}  // namespace

bool PxImage::SplitRGB(PxImage* r, PxImage* g, PxImage* b) { return SplitThree<AsRGB>(*this, r, g, b); }
bool PxImage::SplitYUV(PxImage* y, PxImage* u, PxImage* v) { return SplitThree<RGBtoYUV>(*this, y, u, v); }
bool PxImage::SplitYIQ(PxImage* y, PxImage* i, PxImage* q) { return SplitThree<RGBtoYIQ>(*this, y, i, q); }
bool PxImage::SplitXYZ(PxImage* x, PxImage* y, PxImage* z) { return SplitThree<RGBtoXYZ>(*this, x, y, z); }
bool PxImage::SplitHSL(PxImage* h, PxImage* s, PxImage* l) { return SplitThree<RGBtoHSL>(*this, h, s, l); }

bool PxImage::SplitCMYK(PxImage* c, PxImage* m, PxImage* y, PxImage* k) {
  PxImage* const outputs[4] = {c, m, y, k};
  return SplitInto(*this, outputs, 4, [](RGBQUAD rgb) {
    // The fourth plane is the luminance itself, not its complement.
    return Channels{BYTE(255 - rgb.rgbRed), BYTE(255 - rgb.rgbGreen), BYTE(255 - rgb.rgbBlue),
                    Luminance(rgb)};
  });
}

bool PxImage::Combine(PxImage* r, PxImage* g, PxImage* b, PxImage* a, LONG space) {
  if (!r || !g || !b) return false;
  for (const PxImage* channel : {r, g, b, a})
    if (channel && !ChannelUsable(*this, channel, "Combine")) return false;
  if (IsAlias()) return RefuseSharedPicture(*this, "Combine");

  const LONG w = LONG(r->GetWidth()), h = LONG(r->GetHeight());
  PxImage result;
  result.CopyInfo(*this);
  if (!result.Create(DWORD(w), DWORD(h), 24, 0)) {
    SetLastError(result.GetLastError());
    return false;
  }
  // The caller's channel pictures take the first one's size.
  g->Resample(w, h, 1);
  b->Resample(w, h, 1);
  if (a) {
    a->Resample(w, h, 1);
    if (!result.AlphaCreate()) {
      SetLastError("Combine: can't allocate the alpha plane");
      return false;
    }
  }
  for (LONG y = 0; y < h; ++y) {
    SetProgress(LONG(int64_t{y} * 100 / h));
    BYTE* out = result.GetBits(DWORD(y));
    for (LONG x = 0; x < w; ++x, out += 3) {
      const RGBQUAD c = PxColourSpace::ToRGB(
          RGBQUAD{b->GetPixelIndex(x, y), g->GetPixelIndex(x, y), r->GetPixelIndex(x, y), 0}, space);
      out[0] = c.rgbBlue;
      out[1] = c.rgbGreen;
      out[2] = c.rgbRed;
      if (a) result.AlphaSetPixel(x, y, a->GetPixelIndex(x, y));
    }
  }
  return HandOver(*this, result, "Combine");
}

bool PxImage::Repair(float radius, LONG iterations, LONG space) {
  if (!IsValid()) return false;
  const DWORD w = GetWidth(), h = GetHeight();
  PxImage p1, p2, p3;
  for (PxImage* p : {&p1, &p2, &p3}) {
    if (!p->Create(w, h, 8, 0)) {
      SetLastError(p->GetLastError());
      return false;
    }
  }
  bool split;
  switch (space) {
    case 1: split = SplitHSL(&p1, &p2, &p3); break;
    case 2: split = SplitYUV(&p1, &p2, &p3); break;
    case 3: split = SplitYIQ(&p1, &p2, &p3); break;
    case 4: split = SplitXYZ(&p1, &p2, &p3); break;
    default: split = SplitRGB(&p1, &p2, &p3); break;
  }
  if (!split) return false;
  for (LONG i = 0; i < iterations; ++i) {
    RepairPlane(&p1, radius);
    RepairPlane(&p2, radius);
    RepairPlane(&p3, radius);
  }
  PxImage alpha;
  const bool withAlpha = AlphaIsValid() && AlphaSplit(&alpha);
  return Combine(&p1, &p2, &p3, withAlpha ? &alpha : nullptr, space);
}

bool PxImage::RepairPlane(PxImage* channel, float radius) {
  if (!channel || !ChannelUsable(*this, channel, "RepairPlane")) return false;
  PxImage t(*channel);
  if (!t.IsValid()) {
    SetLastError(t.GetLastError());
    return false;
  }
  const PxImage& p = *channel;
  const LONG w = LONG(p.GetWidth()) - 1, h = LONG(p.GetHeight()) - 1;

  // One pixel of the curvature flow; `at` reads the channel's indices.
  const auto treat = [&](LONG x, LONG y, auto at) {
    const int c = p.GetPixelIndexStrict(x, y);
    const int l = at(x - 1, y), r = at(x + 1, y), d = at(x, y - 1), u = at(x, y + 1);
    const int ix = (r - l) / 2, iy = (u - d) / 2;
    const int ixx = r - 2 * c + l, iyy = u - 2 * c + d;
    const int ixy = (at(x + 1, y + 1) + at(x - 1, y - 1) - at(x - 1, y + 1) - at(x + 1, y - 1)) / 4;
    const double ix2 = double(ix) * ix, iy2 = double(iy) * iy;
    const double correction =
        ((1.0 + iy2) * ixx - double(ix) * iy * ixy + (1.0 + ix2) * iyy) / (1.0 + ix2 + iy2);
    t.SetPixelIndexStrict(x, y, TruncClamp(c + double(radius) * correction + 0.5));
  };
  const auto strict = [&](LONG x, LONG y) { return int(p.GetPixelIndexStrict(x, y)); };
  const auto tolerant = [&](LONG x, LONG y) { return int(p.GetPixelIndex(x, y)); };

  for (LONG x = 1; x < w; ++x)
    for (LONG y = 1; y < h; ++y) treat(x, y, strict);
  for (LONG y : {LONG{0}, h}) {
    for (LONG x = 0; x <= w; ++x) treat(x, y, tolerant);
    if (h == 0) break;
  }
  for (LONG x : {LONG{0}, w}) {
    for (LONG y = 0; y <= h; ++y) treat(x, y, tolerant);
    if (w == 0) break;
  }
  return HandOver(*channel, t, "RepairPlane");
}
