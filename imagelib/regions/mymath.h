#pragma once
// MyMath: the grid neighbourhood used by the region merging, and a small
// toolbox of geometry, statistics, random numbers and sorting.

#include "platform/pxtypes.h"

class MyMath {
 public:
  // Seeds the 15-bit random generator with the current time.
  MyMath();
  virtual ~MyMath();

  // Neighbours of pixel index = y * W + x in a row-major W x H grid; -1 where
  // the neighbour lies outside.
  void GetNeighbours4(int x, int y, int index, int W, int H, int* left, int* right, int* up,
                      int* down) const;

  // Points are three doubles (x, y, z).
  double Distance3D(double x1, double y1, double z1, double x2, double y2, double z2) const;
  double TriangleArea3D(const double* p1, const double* p2, const double* p3) const;
  double TetrahedronVolume(const double* p1, const double* p2, const double* p3,
                           const double* p4) const;
  double PointLineDistance(const double* p, const double* a, const double* b) const;
  double PrismVolume(const double* p1, const double* p2, const double* p3, const double* p4,
                     const double* p5, const double* p6) const;

  bool IsBitSet(int value, int n) const;
  double Gaussian(double x, double mean, double sigma) const;
  double Random01() const;

  // Copies an n x n block, replacing one half by the mirror image of the
  // other: type 0 about the middle row, 1 the anti-diagonal, 2 the middle
  // column, 3 the main diagonal. flag 0 takes the top, left or upper half
  // (row-major, row 0 first) as the source, any other value the other half.
  void SymmetriseBlock(const BYTE* source, int n, BYTE* target, int type, int flag) const;

  int MaxIndex3(double a, double b, double c) const;
  double Max3(double a, double b, double c) const;
  void MeanStdDev(const double* values, int n, float* mean, float* deviation) const;
  void MeanStdDevPositive(const float* values, int n, float* mean, float* deviation) const;
  bool IsOdd(int a) const;
  BYTE MaxByte(const BYTE* data, int length) const;
  BYTE MinByte(const BYTE* data, int length) const;
  BYTE MeanNonZeroCeil(const BYTE* data, int length) const;

  void SortFloats(float* items, int count) const;
  void SortTriples(int triples[][3], int count) const;
  void SortTriplesMixed(int triples[][3], int count) const;
  static int CompareFloats(const void* a, const void* b);
  static int CompareTriples(const void* p, const void* q);
  static int CompareTriplesMixed(const void* p, const void* q);
};
