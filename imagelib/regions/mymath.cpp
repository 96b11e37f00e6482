// MyMath: grid neighbourhood and a small numeric toolbox.

#include "imagelib/regions/mymath.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

#include "platform/pxrand.h"

namespace {

double Distance(const double* a, const double* b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

template <typename T>
int Sign(T v) {
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

}  // namespace

MyMath::MyMath() { PxSRand(static_cast<uint32_t>(std::time(nullptr))); }

MyMath::~MyMath() = default;

void MyMath::GetNeighbours4(int x, int y, int index, int W, int H, int* left, int* right,
                            int* up, int* down) const {
  *left = x - 1 >= 0 ? index - 1 : -1;
  *right = x + 1 < W ? index + 1 : -1;
  *up = y - 1 >= 0 ? index - W : -1;
  *down = y + 1 < H ? index + W : -1;
}

double MyMath::Distance3D(double x1, double y1, double z1, double x2, double y2,
                          double z2) const {
  const double a[3] = {x1, y1, z1}, b[3] = {x2, y2, z2};
  return Distance(a, b);
}

double MyMath::TriangleArea3D(const double* p1, const double* p2, const double* p3) const {
  const double a = Distance(p1, p2), b = Distance(p2, p3), c = Distance(p3, p1);
  const double s = (a + b + c) / 2;
  const double q = s * (s - a) * (s - b) * (s - c);
  // Rounding can push a degenerate triangle slightly below zero.
  return q > 0 ? std::sqrt(q) : 0.0;
}

double MyMath::TetrahedronVolume(const double* p1, const double* p2, const double* p3,
                                 const double* p4) const {
  const double u[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  const double v[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
  const double w[3] = {p4[0] - p1[0], p4[1] - p1[1], p4[2] - p1[2]};
  const double cross[3] = {v[1] * w[2] - v[2] * w[1], v[2] * w[0] - v[0] * w[2],
                           v[0] * w[1] - v[1] * w[0]};
  return std::fabs(u[0] * cross[0] + u[1] * cross[1] + u[2] * cross[2]) / 6;
}

double MyMath::PointLineDistance(const double* p, const double* a, const double* b) const {
  const double ab = Distance(a, b);
  if (ab == 0) return Distance(p, a);
  return 2 * TriangleArea3D(p, a, b) / ab;
}

double MyMath::PrismVolume(const double* p1, const double* p2, const double* p3,
                           const double* p4, const double* p5, const double* p6) const {
  return TetrahedronVolume(p4, p5, p6, p1) + TetrahedronVolume(p1, p2, p3, p5) +
         TetrahedronVolume(p1, p3, p5, p6);
}

bool MyMath::IsBitSet(int value, int n) const {
  int before = value;
  for (int i = 0; i <= n; ++i) {
    before = value;
    value /= 2;
  }
  return before % 2 != 0;
}

double MyMath::Gaussian(double x, double mean, double sigma) const {
  return std::exp(-(x - mean) * (x - mean) / (2 * sigma * sigma));
}

double MyMath::Random01() const { return PxRand() / 32767.0; }

void MyMath::SymmetriseBlock(const BYTE* source, int n, BYTE* target, int type, int flag) const {
  if (!source || !target || n <= 0) return;
  const auto at = [n](int r, int c) { return size_t(r) * n + c; };
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      // (r, c) keeps its own value when it lies in the source half or on the
      // mirror line, otherwise takes the value of its mirror image.
      int mr = r, mc = c;
      bool fromSource = true;
      switch (type) {
        case 0:  // middle row
          mr = n - 1 - r;
          fromSource = flag == 0 ? r <= mr : r >= mr;
          break;
        case 1:  // anti-diagonal
          mr = n - 1 - c;
          mc = n - 1 - r;
          fromSource = flag == 0 ? r + c <= n - 1 : r + c >= n - 1;
          break;
        case 2:  // middle column
          mc = n - 1 - c;
          fromSource = flag == 0 ? c <= mc : c >= mc;
          break;
        case 3:  // main diagonal
          mr = c;
          mc = r;
          fromSource = flag == 0 ? c >= r : c <= r;
          break;
        default: break;
      }
      target[at(r, c)] = fromSource ? source[at(r, c)] : source[at(mr, mc)];
    }
  }
}

int MyMath::MaxIndex3(double a, double b, double c) const {
  int index = 0;
  double best = a;
  if (b >= best) {
    best = b;
    index = 1;
  }
  if (c >= best) index = 2;
  return index;
}

double MyMath::Max3(double a, double b, double c) const {
  const int i = MaxIndex3(a, b, c);
  return i == 0 ? a : i == 1 ? b : c;
}

void MyMath::MeanStdDev(const double* values, int n, float* mean, float* deviation) const {
  if (!values || n <= 0) {
    *mean = 0;
    *deviation = 0;
    return;
  }
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += values[i];
  *mean = static_cast<float>(sum / n);
  double sq = 0;
  for (int i = 0; i < n; ++i) sq += (values[i] - *mean) * (values[i] - *mean);
  *deviation = static_cast<float>(std::sqrt(sq / n));
}

void MyMath::MeanStdDevPositive(const float* values, int n, float* mean,
                                float* deviation) const {
  double sum = 0;
  int count = 0;
  for (int i = 0; values && i < n; ++i) {
    if (values[i] > 0) {
      sum += values[i];
      ++count;
    }
  }
  if (count == 0) {
    *mean = 0;
    *deviation = 0;
    return;
  }
  *mean = static_cast<float>(sum / count);
  double sq = 0;
  for (int i = 0; i < n; ++i)
    if (values[i] > 0) sq += (values[i] - *mean) * (values[i] - *mean);
  *deviation = static_cast<float>(std::sqrt(sq / count));
}

bool MyMath::IsOdd(int a) const { return a % 2 != 0; }

BYTE MyMath::MaxByte(const BYTE* data, int length) const {
  BYTE m = 0;
  for (int i = 0; data && i < length; ++i)
    if (data[i] > m) m = data[i];
  return m;
}

BYTE MyMath::MinByte(const BYTE* data, int length) const {
  BYTE m = 255;
  for (int i = 0; data && i < length; ++i)
    if (data[i] < m) m = data[i];
  return m;
}

BYTE MyMath::MeanNonZeroCeil(const BYTE* data, int length) const {
  unsigned sum = 0, count = 0;
  for (int i = 0; data && i < length; ++i) {
    if (data[i]) {
      sum += data[i];
      ++count;
    }
  }
  if (count == 0) return 0;
  return static_cast<BYTE>((sum + count - 1) / count);
}

void MyMath::SortFloats(float* items, int count) const {
  if (items && count > 1) std::qsort(items, size_t(count), sizeof(float), CompareFloats);
}

void MyMath::SortTriples(int triples[][3], int count) const {
  if (triples && count > 1) std::qsort(triples, size_t(count), sizeof(int[3]), CompareTriples);
}

void MyMath::SortTriplesMixed(int triples[][3], int count) const {
  if (triples && count > 1)
    std::qsort(triples, size_t(count), sizeof(int[3]), CompareTriplesMixed);
}

int MyMath::CompareFloats(const void* a, const void* b) {
  return Sign(*static_cast<const float*>(a) - *static_cast<const float*>(b));
}

int MyMath::CompareTriples(const void* p, const void* q) {
  const int* a = static_cast<const int*>(p);
  const int* b = static_cast<const int*>(q);
  for (int field : {2, 1, 0}) {
    const float d = float(a[field]) - float(b[field]);
    if (d != 0) return Sign(d);
  }
  return 0;
}

int MyMath::CompareTriplesMixed(const void* p, const void* q) {
  const int* a = static_cast<const int*>(p);
  const int* b = static_cast<const int*>(q);
  const float d2 = float(a[2]) - float(b[2]);
  if (d2 != 0) return Sign(d2);
  const float d0 = float(b[0]) - float(a[0]);
  if (d0 != 0) return Sign(d0);
  return Sign(float(b[1]) - float(a[1]));
}
