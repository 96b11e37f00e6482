#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/regions/mymath.h"

TEST(MyMath, Neighbours4) {
  const MyMath m;
  struct Case {
    int x, y, W, H, left, right, up, down;
  } cases[] = {
      {0, 0, 3, 2, -1, 1, -1, 3},  // first pixel of a 3 x 2 grid
      {2, 1, 3, 2, 4, -1, 2, -1},  // last pixel
      {1, 0, 3, 2, 0, 2, -1, 4},   // top edge: left neighbour is index 0
      {0, 1, 3, 2, -1, 4, 0, -1},  // up neighbour is index 0
      {0, 0, 1, 1, -1, -1, -1, -1},
      {5, 5, 10, 10, 54, 56, 45, 65},
  };
  for (const Case& c : cases) {
    int l = 99, r = 99, u = 99, d = 99;
    m.GetNeighbours4(c.x, c.y, c.y * c.W + c.x, c.W, c.H, &l, &r, &u, &d);
    EXPECT_EQ(l, c.left) << c.x << "," << c.y;
    EXPECT_EQ(r, c.right) << c.x << "," << c.y;
    EXPECT_EQ(u, c.up) << c.x << "," << c.y;
    EXPECT_EQ(d, c.down) << c.x << "," << c.y;
  }
}

TEST(MyMath, Geometry) {
  const MyMath m;
  EXPECT_DOUBLE_EQ(m.Distance3D(0, 0, 0, 1, 2, 2), 3.0);
  const double o[3] = {0, 0, 0}, x[3] = {3, 0, 0}, y[3] = {0, 4, 0}, z[3] = {0, 0, 5};
  EXPECT_NEAR(m.TriangleArea3D(o, x, y), 6.0, 1e-9);
  EXPECT_NEAR(m.TetrahedronVolume(o, x, y, z), 10.0, 1e-9);
  const double p[3] = {1, 2, 0}, b[3] = {10, 0, 0};
  EXPECT_NEAR(m.PointLineDistance(p, o, b), 2.0, 1e-9);
  EXPECT_NEAR(m.PointLineDistance(p, o, o), std::sqrt(5.0), 1e-9);  // degenerate line
  // A unit right prism over the triangle (0,0), (1,0), (0,1): volume 1/2.
  const double p1[3] = {0, 0, 0}, p2[3] = {1, 0, 0}, p3[3] = {0, 1, 0};
  const double p4[3] = {0, 0, 1}, p5[3] = {1, 0, 1}, p6[3] = {0, 1, 1};
  EXPECT_NEAR(m.PrismVolume(p1, p2, p3, p4, p5, p6), 0.5, 1e-9);
  // Collinear points give a zero area, never NaN.
  EXPECT_EQ(m.TriangleArea3D(o, x, b), 0.0);
}

TEST(MyMath, SmallHelpers) {
  const MyMath m;
  EXPECT_TRUE(m.IsBitSet(6, 1));
  EXPECT_FALSE(m.IsBitSet(6, 0));
  EXPECT_TRUE(m.IsBitSet(6, 2));
  EXPECT_FALSE(m.IsBitSet(6, 3));
  EXPECT_DOUBLE_EQ(m.Gaussian(2, 2, 1), 1.0);
  EXPECT_NEAR(m.Gaussian(3, 2, 1), std::exp(-0.5), 1e-12);
  for (int i = 0; i < 100; ++i) {
    const double r = m.Random01();
    ASSERT_GE(r, 0.0);
    ASSERT_LE(r, 1.0);
  }
  EXPECT_EQ(m.MaxIndex3(1, 3, 2), 1);
  EXPECT_EQ(m.MaxIndex3(3, 3, 1), 1);  // ties go to the later argument
  EXPECT_EQ(m.MaxIndex3(2, 2, 2), 2);
  EXPECT_EQ(m.Max3(1, 9, 4), 9);
  EXPECT_TRUE(m.IsOdd(-3));
  EXPECT_FALSE(m.IsOdd(4));
  const BYTE bytes[3] = {0, 2, 3};
  EXPECT_EQ(m.MaxByte(bytes, 3), 3);
  EXPECT_EQ(m.MinByte(bytes, 3), 0);
  EXPECT_EQ(m.MinByte(bytes, 0), 255);
  EXPECT_EQ(m.MeanNonZeroCeil(bytes, 3), 3);
  const BYTE whole[3] = {2, 0, 4};
  EXPECT_EQ(m.MeanNonZeroCeil(whole, 3), 3);
  const BYTE zeros[2] = {0, 0};
  EXPECT_EQ(m.MeanNonZeroCeil(zeros, 2), 0);
}

TEST(MyMath, Statistics) {
  const MyMath m;
  const double v[4] = {2, 4, 4, 6};
  float mean = 0, dev = 0;
  m.MeanStdDev(v, 4, &mean, &dev);
  EXPECT_FLOAT_EQ(mean, 4.0f);
  EXPECT_FLOAT_EQ(dev, std::sqrt(2.0f));
  m.MeanStdDev(v, 0, &mean, &dev);
  EXPECT_EQ(mean, 0.0f);
  const float f[5] = {-1, 0, 2, 4, 0};
  m.MeanStdDevPositive(f, 5, &mean, &dev);
  EXPECT_FLOAT_EQ(mean, 3.0f);
  EXPECT_FLOAT_EQ(dev, 1.0f);
}

TEST(MyMath, Sorting) {
  const MyMath m;
  float f[5] = {3, -1, 2.5f, 0, 2.5f};
  m.SortFloats(f, 5);
  EXPECT_EQ(std::vector<float>(f, f + 5), (std::vector<float>{-1, 0, 2.5f, 2.5f, 3}));
  int t[4][3] = {{1, 2, 5}, {9, 1, 5}, {0, 0, 1}, {2, 2, 5}};
  m.SortTriples(t, 4);
  // Third field, then second, then first, all ascending.
  const int sorted[4][3] = {{0, 0, 1}, {9, 1, 5}, {1, 2, 5}, {2, 2, 5}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(t[i][j], sorted[i][j]);
  int u[4][3] = {{1, 2, 5}, {9, 1, 5}, {0, 0, 1}, {1, 7, 5}};
  m.SortTriplesMixed(u, 4);
  // Third ascending, then first descending, then second descending.
  const int mixed[4][3] = {{0, 0, 1}, {9, 1, 5}, {1, 7, 5}, {1, 2, 5}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(u[i][j], mixed[i][j]);
  const float a = 1, b = 2;
  EXPECT_EQ(MyMath::CompareFloats(&a, &b), -1);
  EXPECT_EQ(MyMath::CompareFloats(&b, &a), 1);
  EXPECT_EQ(MyMath::CompareFloats(&a, &a), 0);
}

TEST(MyMath, SymmetriseBlock) {
  const MyMath m;
  const int n = 3;
  BYTE src[9], out[9];
  for (int i = 0; i < 9; ++i) src[i] = BYTE(i + 1);  // rows: 1 2 3 / 4 5 6 / 7 8 9
  const auto check = [&](int type, int flag, std::vector<BYTE> expected) {
    m.SymmetriseBlock(src, n, out, type, flag);
    EXPECT_EQ(std::vector<BYTE>(out, out + 9), expected) << type << "/" << flag;
  };
  check(0, 0, {1, 2, 3, 4, 5, 6, 1, 2, 3});
  check(0, 1, {7, 8, 9, 4, 5, 6, 7, 8, 9});
  check(2, 0, {1, 2, 1, 4, 5, 4, 7, 8, 7});
  check(2, 1, {3, 2, 3, 6, 5, 6, 9, 8, 9});
  check(3, 0, {1, 2, 3, 2, 5, 6, 3, 6, 9});
  check(3, 1, {1, 4, 7, 4, 5, 8, 7, 8, 9});
  check(1, 0, {1, 2, 3, 4, 5, 2, 7, 4, 1});
  check(1, 1, {9, 6, 3, 8, 5, 6, 7, 8, 9});
}
