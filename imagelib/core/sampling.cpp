// Colour of a picture at any position: edge rules for positions outside it,
// interpolation between pixels, area averages, and the weight functions.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pxrectf.h"
#include "imagelib/core/samplemath.h"

namespace {

constexpr double kPi = 3.1415927f;  // single-precision pi, as the weights expect
using pxsample::AddWeighted;
using pxsample::BaseCell;
using pxsample::ClampPosition;
using pxsample::ClampToByte;

RGBQUAD Replacement(const RGBQUAD* replacement) {
  return replacement ? *replacement : RGBQUAD{255, 255, 255, 0};
}

double Sinc(double t) {
  const double a = kPi * t;
  return std::sin(a) / a;
}

PxImage::EdgeRule NormaliseRule(PxImage::EdgeRule rule) {
  return (rule >= PxImage::EdgeBackground && rule <= PxImage::EdgeMirror) ? rule
                                                                          : PxImage::EdgeColour;
}

PxImage::SampleMethod NormaliseMethod(PxImage::SampleMethod method) {
  return (method >= PxImage::SampleNearest && method <= PxImage::SamplePower)
             ? method
             : PxImage::SampleBilinear;
}

// One axis of the integer fold; the 64-bit arithmetic keeps -x and the
// remainders defined for every 32-bit input.
LONG FoldAxis(LONG value, LONG size, PxImage::EdgeRule rule) {
  if (size <= 0) return value;
  int64_t v = value;
  const int64_t n = size;
  switch (rule) {
    case PxImage::EdgeWrap:
      v %= n;
      if (v < 0) v += n;
      break;
    case PxImage::EdgeRepeat:
      if (v <= 0) v = 0;
      if (v >= n - 1) v = n - 1;
      break;
    case PxImage::EdgeMirror:
      if (v < 0)
        v = (-v) % n;
      else if (v >= n)
        v = n - (v % n + 1);
      break;
    default:
      break;
  }
  return static_cast<LONG>(v);
}

float FoldAxis(float value, float size, PxImage::EdgeRule rule) {
  if (!(size > 0)) return value;
  double v = value;
  switch (rule) {
    case PxImage::EdgeWrap:
      v = std::fmod(v, static_cast<double>(size));
      if (v < 0) v = static_cast<float>(v) + static_cast<double>(size);
      break;
    case PxImage::EdgeRepeat:
      if (!(v > 0)) v = 0;
      if (!(v < size - 1.0)) v = size - 1.0;
      break;
    case PxImage::EdgeMirror:
      if (v < 0)
        v = std::fmod(-v, static_cast<double>(size));
      else if (v >= size)
        v = size - (std::fmod(v, static_cast<double>(size)) + 1);
      break;
    default:
      break;
  }
  return static_cast<float>(v);
}

using KernelFn = float (*)(float);

float CubicSmooth(float x) { return PxImage::KernelCubicTunable(x, -0.5f); }
float PowerTwo(float x) { return PxImage::KernelPowerFalloff(x, 2.0f); }

// Weight function of the 4 x 4 methods (3, 4, 5, 7 to 18).
KernelFn KernelOf(PxImage::SampleMethod method) {
  switch (method) {
    case PxImage::SampleBSpline: return PxImage::KernelBSpline;
    case PxImage::SampleCubicSharp: return PxImage::KernelCubicSharp;
    case PxImage::SampleCubicSmooth: return CubicSmooth;
    case PxImage::SampleBox: return PxImage::KernelUnitBox;
    case PxImage::SampleHermite: return PxImage::KernelHermiteCubic;
    case PxImage::SampleHamming: return PxImage::KernelHammingBlend;
    case PxImage::SampleSinc: return PxImage::KernelPlainSinc;
    case PxImage::SampleBlackman: return PxImage::KernelBlackmanWindow;
    case PxImage::SampleBessel: return PxImage::KernelBesselJinc;
    case PxImage::SampleGaussian: return PxImage::KernelGaussBell;
    case PxImage::SampleQuadratic: return PxImage::KernelQuadraticSpline;
    case PxImage::SampleMitchell: return PxImage::KernelMitchellCubic;
    case PxImage::SampleCatmullRom: return PxImage::KernelCatmullRomCubic;
    case PxImage::SampleHann: return PxImage::KernelHannSinc;
    case PxImage::SamplePower: return PowerTwo;
    default: return PxImage::KernelBSpline;
  }
}

struct Sums {
  float r = 0, g = 0, b = 0, a = 0;
};

}  // namespace

RGBQUAD PxImage::GetPixelColorWithOverflow(LONG x, LONG y, EdgeRule rule,
                                           const RGBQUAD* replacement) const {
  if (IsValid() && IsInside(x, y)) return GetPixelColorStrict(x, y, true);
  RGBQUAD c = Replacement(replacement);
  if (!IsValid()) return c;
  switch (NormaliseRule(rule)) {
    case EdgeBackground:
      if (m_Info.TransparentIndex >= 0) {
        if (GetBpp() < 24) return GetPaletteColor(static_cast<BYTE>(m_Info.TransparentIndex));
        return m_Info.TransparentColor;
      }
      return c;
    case EdgeTransparent:
      if (m_Alpha) {
        c.rgbReserved = 0;
        return c;
      }
      if (IsTransparent()) return GetTransparentColor();
      return c;
    case EdgeWrap:
    case EdgeRepeat:
    case EdgeMirror:
      FoldCoordinates(x, y, rule);
      return GetPixelColorStrict(x, y, true);
    default:
      return c;
  }
}

void PxImage::FoldCoordinates(LONG& x, LONG& y, EdgeRule rule) const {
  if (rule != EdgeWrap && rule != EdgeRepeat && rule != EdgeMirror) return;
  if (IsInside(x, y)) return;
  x = FoldAxis(x, static_cast<LONG>(GetWidth()), rule);
  y = FoldAxis(y, static_cast<LONG>(GetHeight()), rule);
}

void PxImage::FoldCoordinates(float& x, float& y, EdgeRule rule) const {
  if (rule != EdgeWrap && rule != EdgeRepeat && rule != EdgeMirror) return;
  const float w = static_cast<float>(GetWidth());
  const float h = static_cast<float>(GetHeight());
  if (x >= 0 && x < w && y >= 0 && y < h) return;
  x = FoldAxis(x, w, rule);
  y = FoldAxis(y, h, rule);
}

void PxImage::AccumulateWeighted(RGBQUAD c, float weight, float& r, float& g, float& b,
                                 float& a) {
  AddWeighted(r, c.rgbRed, weight);
  AddWeighted(g, c.rgbGreen, weight);
  AddWeighted(b, c.rgbBlue, weight);
  AddWeighted(a, c.rgbReserved, weight);
}

RGBQUAD PxImage::GetInterpolatedPixelColor(float x, float y, SampleMethod method, EdgeRule rule,
                                           const RGBQUAD* replacement) const {
  // Without pixels there is no inside: every method answers the replacement.
  if (!IsValid()) return Replacement(replacement);
  x = ClampPosition(x);
  y = ClampPosition(y);
  method = NormaliseMethod(method);
  rule = NormaliseRule(rule);
  const LONG w = static_cast<LONG>(GetWidth());
  const LONG h = static_cast<LONG>(GetHeight());
  const bool hasAlpha = m_Alpha != nullptr;

  if (method == SampleNearest) {
    return GetPixelColorWithOverflow(static_cast<LONG>(x + 0.5), static_cast<LONG>(y + 0.5), rule,
                                     replacement);
  }

  LONG xi = BaseCell(x);
  LONG yi = BaseCell(y);
  // The window lies wholly outside: the plain rules answer their colour,
  // the folding rules move the position into the picture first.
  auto farOutside = [&](LONG below, LONG above) {
    return xi + above < 0 || xi - below >= w || yi + above < 0 || yi - below >= h;
  };
  auto foldFar = [&]() {
    FoldCoordinates(x, y, rule);
    xi = BaseCell(x);
    yi = BaseCell(y);
  };
  const bool plainRule = rule == EdgeColour || rule == EdgeBackground || rule == EdgeTransparent;

  if (method == SampleBilinear) {
    if (xi < -1 || xi >= w || yi < -1 || yi >= h) {
      if (plainRule) return GetPixelColorWithOverflow(-999, -999, rule, replacement);
      foldFar();
    }
    if (xi >= 0 && xi + 1 < w && yi >= 0 && yi + 1 < h && !IsIndexed()) {
      const BYTE* a0 = hasAlpha ? m_Alpha + static_cast<size_t>(yi) * w + xi : nullptr;
      return pxsample::MixBilinearFixed(pxsample::FractionQ(x, xi), pxsample::FractionQ(y, yi),
                                        GetPixelPointerStrict(xi, yi),
                                        GetPixelPointerStrict(xi, yi + 1), a0,
                                        a0 ? a0 + w : nullptr);
    }
    return pxsample::MixBilinear(static_cast<float>(static_cast<double>(x) - xi),
                                 static_cast<float>(static_cast<double>(y) - yi),
                                 GetPixelColorWithOverflow(xi, yi, rule, replacement),
                                 GetPixelColorWithOverflow(xi + 1, yi, rule, replacement),
                                 GetPixelColorWithOverflow(xi, yi + 1, rule, replacement),
                                 GetPixelColorWithOverflow(xi + 1, yi + 1, rule, replacement),
                                 hasAlpha);
  }

  // Kernel methods: a window of n x n taps starting `below` cells before
  // the base cell.
  const bool lanczos = method == SampleLanczos6;
  const int n = lanczos ? 12 : 4;
  const LONG below = lanczos ? 5 : 1;
  const LONG above = lanczos ? 6 : 2;
  if (farOutside(below, above)) {
    if (plainRule) return GetPixelColorWithOverflow(-999, -999, rule, replacement);
    foldFar();
  }
  const KernelFn kernel = lanczos ? nullptr : KernelOf(method);
  auto weight = [&](LONG cell, float pos) {
    const float dist = static_cast<float>(static_cast<double>(cell) - pos);
    return lanczos ? KernelLanczosWindow(dist, 6.0f) : kernel(dist);
  };
  float wx[12];
  float wy[12];
  for (int i = 0; i < n; ++i) wx[i] = weight(xi - below + i, x);
  for (int j = 0; j < n; ++j) wy[j] = weight(yi - below + j, y);

  Sums s;
  const LONG x0 = xi - below;
  const LONG y0 = yi - below;
  if (x0 >= 0 && xi + above < w && y0 >= 0 && yi + above < h && !IsIndexed()) {
    for (int j = 0; j < n; ++j) {
      const BYTE* p = GetPixelPointerStrict(x0, y0 + j);
      const BYTE* ap = hasAlpha ? m_Alpha + static_cast<size_t>(y0 + j) * w + x0 : nullptr;
      for (int i = 0; i < n; ++i, p += 3) {
        const float wt = static_cast<float>(static_cast<double>(wy[j]) * wx[i]);
        AddWeighted(s.b, p[0], wt);
        AddWeighted(s.g, p[1], wt);
        AddWeighted(s.r, p[2], wt);
        if (ap) AddWeighted(s.a, ap[i], wt);
      }
    }
  } else {
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        const float wt = static_cast<float>(static_cast<double>(wy[j]) * wx[i]);
        AccumulateWeighted(GetPixelColorWithOverflow(x0 + i, y0 + j, rule, replacement), wt, s.r,
                           s.g, s.b, s.a);
      }
    }
  }
  RGBQUAD out;
  out.rgbRed = ClampToByte(s.r);
  out.rgbGreen = ClampToByte(s.g);
  out.rgbBlue = ClampToByte(s.b);
  out.rgbReserved = hasAlpha ? ClampToByte(s.a) : 0;
  return out;
}

RGBQUAD PxImage::GetAreaAverageColor(float xc, float yc, float w, float h, SampleMethod method,
                                     EdgeRule rule, const RGBQUAD* replacement) const {
  if (!IsValid()) return Replacement(replacement);
  if (h <= 1 && w <= 1) return GetInterpolatedPixelColor(xc, yc, method, rule, replacement);

  const PxRectF area(static_cast<float>(xc - w / 2.0), static_cast<float>(yc - h / 2.0),
                     static_cast<float>(xc + w / 2.0), static_cast<float>(yc + h / 2.0));
  auto cornerCell = [](float v) { return static_cast<LONG>(ClampPosition(v) + 0.5); };
  const LONG xi1 = cornerCell(area.left);
  const LONG yi1 = cornerCell(area.bottom);
  const LONG xi2 = cornerCell(area.right);
  const LONG yi2 = cornerCell(area.top);
  auto cell = [](LONG x, LONG y) {
    return PxRectF(static_cast<float>(x - 0.5), static_cast<float>(y - 0.5),
                   static_cast<float>(x + 0.5), static_cast<float>(y + 0.5));
  };
  auto product = [](float a, float b) { return static_cast<float>(static_cast<double>(a) * b); };

  Sums s;
  auto add = [&](LONG x, LONG y, float weight) {
    AccumulateWeighted(GetPixelColorWithOverflow(x, y, rule, replacement), weight, s.r, s.g, s.b,
                       s.a);
  };
  if (w > 1 && h > 1) {
    const PxRectF bl = area.Intersect(cell(xi1, yi1));
    const PxRectF tr = area.Intersect(cell(xi2, yi2));
    const float wBL = bl.Width(), hBL = bl.Height();
    const float wTR = tr.Width(), hTR = tr.Height();
    add(xi1, yi1, product(wBL, hBL));
    add(xi2, yi1, product(wTR, hBL));
    add(xi1, yi2, product(wBL, hTR));
    add(xi2, yi2, product(wTR, hTR));
    for (LONG x = xi1 + 1; x < xi2; ++x) {
      add(x, yi1, hBL);
      add(x, yi2, hTR);
    }
    for (LONG y = yi1 + 1; y < yi2; ++y) {
      add(xi1, y, wBL);
      add(xi2, y, wTR);
    }
    for (LONG y = yi1 + 1; y < yi2; ++y)
      for (LONG x = xi1 + 1; x < xi2; ++x) add(x, y, 1.0f);
  } else if (w > 1 || h > 1) {
    for (LONG y = yi1; y <= yi2; ++y) {
      for (LONG x = xi1; x <= xi2; ++x) {
        const PxRectF part = area.Intersect(cell(x, y));
        const PxPointF centre = part.Center();
        AccumulateWeighted(
            GetInterpolatedPixelColor(centre.x, centre.y, method, rule, replacement), part.Area(),
            s.r, s.g, s.b, s.a);
      }
    }
  }
  const double total = area.Area();
  RGBQUAD out;
  out.rgbRed = ClampToByte(s.r / total);
  out.rgbGreen = ClampToByte(s.g / total);
  out.rgbBlue = ClampToByte(s.b / total);
  out.rgbReserved = m_Alpha ? ClampToByte(s.a / total) : 0;
  return out;
}

// Weight functions. Each computes in double and rounds its result to float.

float PxImage::KernelBSpline(float x) {
  if (x > 2.0f) return 0.0f;
  auto cube = [](double t) { return t > 0 ? t * t * t : 0.0; };
  const double v = static_cast<double>(x);
  return static_cast<float>((cube(v + 2) - 4 * cube(v + 1) + 6 * cube(v) - 4 * cube(v - 1)) *
                            static_cast<double>(0.16666667f));
}

float PxImage::KernelTriangle(float x) {
  if (x >= -1.0f && x < 0.0f) return static_cast<float>(1.0 + x);
  if (x >= 0.0f && x < 1.0f) return static_cast<float>(1.0 - x);
  return 0.0f;
}

float PxImage::KernelCubicSharp(float x) {
  const double t = std::fabs(static_cast<double>(x));
  if (t < 1) return static_cast<float>(1 - 2 * t * t + t * t * t);
  if (t < 2) return static_cast<float>(4 - 8 * t + 5 * t * t - t * t * t);
  return 0.0f;
}

float PxImage::KernelCubicTunable(float x, float a) {
  const double t = std::fabs(static_cast<double>(x));
  const double aa = a;
  if (t < 1) return static_cast<float>((aa + 2) * t * t * t - (aa + 3) * t * t + 1);
  if (t < 2) return static_cast<float>(aa * t * t * t - 5 * aa * t * t + 8 * aa * t - 4 * aa);
  return 0.0f;
}

float PxImage::KernelLanczosWindow(float x, float radius) {
  if (std::fabs(x) > radius) return 0.0f;
  if (x == 0.0f) return 1.0f;
  return static_cast<float>(Sinc(x) * Sinc(static_cast<double>(x) / radius));
}

float PxImage::KernelUnitBox(float x) { return (x >= -0.5f && x < 0.5f) ? 1.0f : 0.0f; }

float PxImage::KernelHermiteCubic(float x) {
  if (x < -1.0f || x >= 1.0f) return 0.0f;
  const double t = std::fabs(static_cast<double>(x));
  return static_cast<float>(2 * t * t * t - 3 * t * t + 1);
}

float PxImage::KernelHammingBlend(float x) {
  if (x < -1.0f || x >= 1.0f) return 0.0f;
  const double t = std::fabs(static_cast<double>(x));
  return static_cast<float>(1 - static_cast<double>(0.92f) * (3 * t * t - 2 * t * t * t));
}

float PxImage::KernelPlainSinc(float x) {
  if (x == 0.0f) return 1.0f;
  return static_cast<float>(Sinc(x));
}

float PxImage::KernelBlackmanWindow(float x) {
  const double v = x;
  return static_cast<float>(static_cast<double>(0.42f) + 0.5 * std::cos(kPi * v) +
                            static_cast<double>(0.08f) * std::cos(2 * kPi * v));
}

float PxImage::KernelBesselJinc(float x) {
  if (x == 0.0f) return 0.7853982f;
  const double v = x;
  return static_cast<float>(BesselFirstOrder(kPi * v) / (2 * v));
}

float PxImage::KernelGaussBell(float x) {
  const double v = x;
  return static_cast<float>(static_cast<double>(0.7978846f) * std::exp(-2 * v * v));
}

float PxImage::KernelQuadraticSpline(float x) {
  const double v = x;
  if (x < -1.5f) return 0.0f;
  if (x < -0.5f) return static_cast<float>(0.5 * (v + 1.5) * (v + 1.5));
  if (x < 0.5f) return static_cast<float>(0.75 - v * v);
  if (x < 1.5f) return static_cast<float>(0.5 * (v - 1.5) * (v - 1.5));
  return 0.0f;
}

float PxImage::KernelMitchellCubic(float x) {
  // B = C = 1/3.
  constexpr double k1 = 1.7777778f, k2 = 3.3333333f, k3 = 0.38888887f, k4 = 1.1666666f,
                   k5 = 0.8888889f;
  const double v = x;
  if (x < -2.0f) return 0.0f;
  if (x < -1.0f) return static_cast<float>(k1 - v * (-k2 - v * (2 + k3 * v)));
  if (x < 0.0f) return static_cast<float>(v * v * (-2 - k4 * v) + k5);
  if (x < 1.0f) return static_cast<float>(v * v * (k4 * v - 2) + k5);
  if (x < 2.0f) return static_cast<float>(v * (v * (2 - k3 * v) - k2) + k1);
  return 0.0f;
}

float PxImage::KernelCatmullRomCubic(float x) {
  const double v = x;
  double p;
  if (x < -2.0f) return 0.0f;
  if (x < -1.0f)
    p = v * v * v + 5 * v * v + 8 * v + 4;
  else if (x < 0.0f)
    p = -3 * v * v * v - 5 * v * v + 2;
  else if (x < 1.0f)
    p = 3 * v * v * v - 5 * v * v + 2;
  else if (x < 2.0f)
    p = -v * v * v + 5 * v * v - 8 * v + 4;
  else
    return 0.0f;
  return static_cast<float>(0.5 * p);
}

float PxImage::KernelHannSinc(float x) {
  if (std::fabs(x) > 1.0f) return 0.0f;
  if (x == 0.0f) return 1.0f;
  const double v = x;
  return static_cast<float>(Sinc(v) * (0.5 * std::cos(kPi * v) + 0.5));
}

float PxImage::KernelPowerFalloff(float x, float power) {
  if (std::fabs(x) > 1.0f) return 0.0f;
  return static_cast<float>(1 - std::fabs(std::pow(static_cast<double>(x), static_cast<double>(power))));
}

// Bessel function of the first kind, order one: a rational approximation
// below 8, the asymptotic form with rational amplitude and phase above.

namespace {

double Polynomial(const double* c, int n, double t) {
  double v = 0;
  for (int i = n - 1; i >= 0; --i) v = v * t + c[i];
  return v;
}

// Coefficients from the lowest power up.
constexpr double kJ1Num[9] = {
    0.581199354001606143928050809e+21,  -0.6672106568924916298020941484e+20,
    0.2316433580634002297931815435e+19, -0.3588817569910106050743641413e+17,
    0.2908795263834775409737601689e+15, -0.1322983480332126453125473247e+13,
    0.3413234182301700539091292655e+10, -0.4695753530642995859767162166e+7,
    0.270112271089232341485679099e+4};
constexpr double kJ1Den[9] = {
    0.11623987080032122878585294e+22,   0.1185770712190320999837113348e+20,
    0.6092061398917521746105196863e+17, 0.2081661221307607351240184229e+15,
    0.5243710262167649715406728642e+12, 0.1013863514358673989967045588e+10,
    0.1501793594998585505921097578e+7,  0.1606931573481487801970916749e+4,
    0.1e+1};
constexpr double kP1Num[6] = {
    0.352246649133679798341724373e+5, 0.62758845247161281269005675e+5,
    0.313539631109159574238669888e+5, 0.49854832060594338434500455e+4,
    0.2111529182853962382105718e+3,   0.12571716929145341558495e+1};
constexpr double kP1Den[6] = {
    0.352246649133679798068390431e+5, 0.626943469593560511888833731e+5,
    0.312404063819041039923015703e+5, 0.4930396490181088979386097e+4,
    0.2030775189134759322293574e+3,   0.1e+1};
constexpr double kQ1Num[6] = {
    0.3511751914303552822533318e+3, 0.7210391804904475039280863e+3,
    0.4259873011654442389886993e+3, 0.831898957673850827325226e+2,
    0.45681716295512267064405e+1,   0.3532840052740123642735e-1};
constexpr double kQ1Den[6] = {
    0.74917374171809127714519505e+4, 0.154141773392650970499848051e+5,
    0.91522317015169922705904727e+4, 0.18111867005523513506724158e+4,
    0.1038187585462133728776636e+3,  0.1e+1};

}  // namespace

float PxImage::BesselJ1Rational(double t) {
  const double t2 = t * t;
  return static_cast<float>(Polynomial(kJ1Num, 9, t2) / Polynomial(kJ1Den, 9, t2));
}

float PxImage::BesselP1Rational(double t) {
  const double t2 = t * t;
  return static_cast<float>(Polynomial(kP1Num, 6, t2) / Polynomial(kP1Den, 6, t2));
}

float PxImage::BesselQ1Rational(double t) {
  const double t2 = t * t;
  return static_cast<float>(Polynomial(kQ1Num, 6, t2) / Polynomial(kQ1Den, 6, t2));
}

float PxImage::BesselFirstOrder(double t) {
  if (t == 0) return 0.0f;
  const double at = std::fabs(t);
  if (at < 8) return static_cast<float>(t * BesselJ1Rational(at));
  const double q = 8 / at;
  const double p1 = BesselP1Rational(q);
  const double q1 = BesselQ1Rational(q);
  const double s = std::sin(at);
  const double c = std::cos(at);
  const double root2 = std::sqrt(2.0);
  double v = std::sqrt(2 / (kPi * at)) * (p1 * (s - c) / root2 + q1 * q * (s + c) / root2);
  if (t < 0) v = -v;
  return static_cast<float>(v);
}
