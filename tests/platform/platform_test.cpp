#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pxrand.h"
#include "platform/pxtrace.h"
#include "platform/pxtypes.h"

TEST(PxTypes, ColorrefKeepsRedInLowByte) {
  constexpr COLORREF c = RGB(0x12, 0x34, 0x56);
  EXPECT_EQ(c, 0x00563412u);
  EXPECT_EQ(GetRValue(c), 0x12);
  EXPECT_EQ(GetGValue(c), 0x34);
  EXPECT_EQ(GetBValue(c), 0x56);
}

TEST(PxRand, FifteenBitSequenceIsFixedPerSeed) {
  PxSRand(1);
  // The first values of the classic generator for seed 1.
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int e : expected) EXPECT_EQ(PxRand(), e);
  PxSRand(12345);
  for (int i = 0; i < 10000; ++i) {
    const int r = PxRand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, PX_RAND_MAX);
  }
}

TEST(PxTrace, SinkReceivesFormattedLinesAndSoftAssertGoesOn) {
  std::vector<std::string> lines;
  PxTraceSink old = PxSetTraceSink([&](const std::string& s) { lines.push_back(s); });
  PxTrace("CXml::Open( %s ) failed:%s\n", "a.xml", "missing");
  PX_SOFT_ASSERT(1 + 1 == 3);
  PX_SOFT_ASSERT(true);
  PxSetTraceSink(old);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "CXml::Open( a.xml ) failed:missing\n");
  EXPECT_NE(lines[1].find("1 + 1 == 3"), std::string::npos);
}

TEST(TestEnvironment, CtestSetsEveryVariable) {
  // Every test process gets these from ctest, also without scripts/test.sh.
  EXPECT_NE(std::getenv("CHROMELA_TESTDATA"), nullptr);
  EXPECT_NE(std::getenv("CHROMELA_SOURCE"), nullptr);
  ASSERT_NE(std::getenv("QT_QPA_PLATFORM"), nullptr);
  EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "offscreen");
}
