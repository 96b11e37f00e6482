#include "imagelib/core/pxfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Exposes the allocation size, which the growth rule is about.
class ProbeMemFile : public PxMemFile {
 public:
  using PxMemFile::PxMemFile;
  DWORD Capacity() const { return m_Edge; }
  bool Owns() const { return m_bFreeOnClose; }
};

TEST(PxMemFile, ReadOverCallerBuffer) {
  BYTE data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  PxMemFile f(data, 10);
  EXPECT_EQ(f.Size(), 10);
  BYTE dst[12] = {};
  EXPECT_EQ(f.Read(dst, 4, 3), 2u);  // 10 bytes: two whole items
  EXPECT_EQ(f.Tell(), 10);
  EXPECT_EQ(0, std::memcmp(dst, data, 10));
  EXPECT_EQ(f.Read(dst, 1, 1), 0u);
  EXPECT_EQ(f.Tell(), 10);
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.GetC(), -1);
}

TEST(PxMemFile, ReadRejectsEmptyRequests) {
  BYTE data[4] = {1, 2, 3, 4};
  PxMemFile f(data, 4);
  BYTE dst[4];
  EXPECT_EQ(f.Read(nullptr, 1, 4), 0u);
  EXPECT_EQ(f.Read(dst, 0, 4), 0u);
  EXPECT_EQ(f.Read(dst, 4, 0), 0u);
  EXPECT_EQ(f.Tell(), 0);
}

TEST(PxMemFile, SeekRulesAndWritePastEnd) {
  ProbeMemFile f;
  ASSERT_TRUE(f.Open());
  const char text[] = "0123456789";
  EXPECT_EQ(f.Write(text, 1, 10), 10u);
  EXPECT_EQ(f.Capacity(), 65536u);
  EXPECT_TRUE(f.Seek(-5, SEEK_SET));
  EXPECT_EQ(f.Tell(), 0);
  EXPECT_TRUE(f.Seek(5, SEEK_END));
  EXPECT_EQ(f.Tell(), 15);
  EXPECT_EQ(f.Error(), 1);
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.Write("x", 1, 1), 1u);
  EXPECT_EQ(f.Size(), 16);
  EXPECT_EQ(f.Error(), 0);
  // The gap the seek left is zeroed rather than left as stale memory.
  const BYTE* b = f.GetBuffer(false);
  for (int i = 10; i < 15; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(b[15], 'x');
  EXPECT_TRUE(f.Seek(-3, SEEK_CUR));
  EXPECT_EQ(f.Tell(), 13);
  EXPECT_FALSE(f.Seek(0, 7));
  EXPECT_EQ(f.Tell(), 13);
}

TEST(PxMemFile, PutCGrowsInStepsOf64K) {
  ProbeMemFile f;
  ASSERT_TRUE(f.Open());
  EXPECT_FALSE(f.Open());  // a buffer is attached already
  EXPECT_TRUE(f.PutC(1));
  EXPECT_EQ(f.Capacity(), 65536u);
  for (int i = 1; i < 65536; ++i) ASSERT_TRUE(f.PutC(static_cast<BYTE>(i)));
  EXPECT_EQ(f.Capacity(), 65536u);
  EXPECT_TRUE(f.PutC(7));
  EXPECT_EQ(f.Capacity(), 131072u);
  EXPECT_EQ(f.Size(), 65537);
  EXPECT_EQ(f.GetBuffer(false)[65535], 0xFF);
}

// A stream written a row at a time (an encoder into memory): each growth at
// least doubles the block, so 16 MiB in rows of 8 bytes grows a handful of
// times, not once for every 64 KiB, which copied it over and over.
TEST(PxMemFile, ManySmallWritesGrowTheBlockRarely) {
  ProbeMemFile f;
  ASSERT_TRUE(f.Open());
  const BYTE row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const int total = 16 << 20;
  int growths = 0;
  DWORD capacity = f.Capacity();
  for (int i = 0; i < total / 8; ++i) {
    ASSERT_EQ(f.Write(row, 8, 1), 1u);
    if (f.Capacity() != capacity) {
      ++growths;
      capacity = f.Capacity();
    }
  }
  EXPECT_EQ(f.Size(), total);
  EXPECT_GE(f.Capacity(), DWORD(total));
  EXPECT_LE(growths, 20);
  EXPECT_EQ(f.GetBuffer(false)[total - 8], 1);
  EXPECT_EQ(f.GetBuffer(false)[total - 1], 8);
}

TEST(PxMemFile, GetSLines) {
  struct Case {
    const char* data;
    int n;
    const char* first;   // nullptr: null result
    const char* second;  // nullptr: null result
  } cases[] = {
      {"ab\ncd", 10, "ab\n", nullptr},
      {"abcdef", 3, "ab", "cd"},
      {"abc", 1, "", ""},
      {"", 5, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::string data(c.data);
    PxMemFile f(reinterpret_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    char buf[16];
    char* r = f.GetS(buf, c.n);
    if (c.first) {
      ASSERT_EQ(r, buf) << c.data;
      EXPECT_STREQ(buf, c.first);
    } else {
      EXPECT_EQ(r, nullptr) << c.data;
    }
    r = f.GetS(buf, c.n);
    if (c.second) {
      ASSERT_EQ(r, buf) << c.data;
      EXPECT_STREQ(buf, c.second);
    } else {
      EXPECT_EQ(r, nullptr) << c.data;
    }
  }
}

TEST(PxMemFile, EmptyObjectGivesNeutralValues) {
  PxMemFile f;
  BYTE b[4];
  EXPECT_EQ(f.Read(b, 1, 4), 0u);
  EXPECT_EQ(f.Write(b, 1, 4), 0u);
  EXPECT_FALSE(f.Seek(0, SEEK_SET));
  EXPECT_EQ(f.Tell(), -1);
  EXPECT_EQ(f.Size(), -1);
  EXPECT_FALSE(f.Flush());
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.Error(), -1);
  EXPECT_FALSE(f.PutC(1));
  EXPECT_EQ(f.GetC(), -1);
  EXPECT_EQ(f.GetS(reinterpret_cast<char*>(b), 4), nullptr);
  EXPECT_TRUE(f.Close());
}

TEST(PxMemFile, ScanfIsNotSupported) {
  char data[] = "42";
  PxMemFile f(reinterpret_cast<BYTE*>(data), 2);
  int v = -1;
  EXPECT_EQ(f.Scanf("%d", &v), 0);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(f.Tell(), 0);
}

TEST(PxMemFile, CallerBufferIsNeverReallocatedOrFreed) {
  std::vector<BYTE> data = {1, 2, 3, 4};
  {
    ProbeMemFile f(data.data(), 4);
    EXPECT_FALSE(f.Owns());
    EXPECT_FALSE(f.Open());
    // Overwriting within the length works in place.
    EXPECT_EQ(f.Write("\x09", 1, 1), 1u);
    EXPECT_EQ(data[0], 9);
    // Growing moves the data into an owned copy; the caller's block is left alone.
    EXPECT_TRUE(f.Seek(0, SEEK_END));
    EXPECT_EQ(f.Write("\x05\x06", 1, 2), 2u);
    EXPECT_TRUE(f.Owns());
    EXPECT_NE(f.GetBuffer(false), data.data());
    EXPECT_EQ(f.Size(), 6);
    const BYTE want[] = {9, 2, 3, 4, 5, 6};
    EXPECT_EQ(0, std::memcmp(f.GetBuffer(false), want, 6));
    EXPECT_TRUE(f.Close());  // frees the owned copy only
  }
  EXPECT_EQ(data[1], 2);
}

TEST(PxMemFile, CloseKeepsCallerBufferAttached) {
  BYTE data[3] = {7, 8, 9};
  PxMemFile f(data, 3);
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(f.GetBuffer(false), data);
  EXPECT_EQ(f.GetC(), 7);
}

TEST(PxMemFile, DetachedBufferBelongsToCaller) {
  BYTE* block;
  long size;
  {
    PxMemFile f;
    ASSERT_TRUE(f.Open());
    ASSERT_EQ(f.Write("abc", 1, 3), 3u);
    block = f.GetBuffer(true);
    size = f.Size();
    // Growing after detaching must not touch the caller's block.
    ASSERT_TRUE(f.Seek(0, SEEK_END));
    std::vector<BYTE> big(70000, 1);
    ASSERT_EQ(f.Write(big.data(), 1, 70000), 70000u);
  }
  ASSERT_EQ(size, 3);
  EXPECT_EQ(0, std::memcmp(block, "abc", 3));
  std::free(block);
}

TEST(PxMemFile, RefusesWritesBeyond2GiB) {
  ProbeMemFile f;
  ASSERT_TRUE(f.Open());
  ASSERT_TRUE(f.Seek(0x7FFFFFFF, SEEK_SET));
  EXPECT_EQ(f.Write("ab", 1, 2), 0u);
  EXPECT_FALSE(f.PutC(1));
  EXPECT_EQ(f.Size(), 0);
  EXPECT_EQ(f.Capacity(), 0u);
  // As on a file, positions beyond can be reached, and nothing is read or
  // written there.
  BYTE b = 0;
  for (long far : {0x80000000L, 1L << 40}) {
    ASSERT_TRUE(f.Seek(far, SEEK_SET));
    EXPECT_EQ(f.Tell(), far);
    EXPECT_EQ(f.Write("ab", 1, 2), 0u);
    EXPECT_FALSE(f.PutC(1));
    EXPECT_EQ(f.Read(&b, 1, 1), 0u);
    EXPECT_TRUE(f.Eof());
  }
  EXPECT_EQ(f.Size(), 0);
  EXPECT_EQ(f.Capacity(), 0u);
  // Item size times count overflowing 32 bits is refused as well.
  ASSERT_TRUE(f.Seek(0, SEEK_SET));
  EXPECT_EQ(f.Write(&b, 0x10000, 0x10000), 0u);
}

// ----------------------------------------------------------------- PxIOFile

TEST(PxIOFile, HandedInStreamStaysOpen) {
  FILE* fp = std::tmpfile();
  ASSERT_NE(fp, nullptr);
  {
    PxIOFile f(fp);
    EXPECT_FALSE(f.Open("/dev/null", "rb"));  // a stream is attached already
    EXPECT_EQ(f.Write("hello\nworld", 1, 11), 11u);
    EXPECT_TRUE(f.Flush());
    EXPECT_EQ(f.Size(), 11);
    EXPECT_EQ(f.Tell(), 11);  // Size keeps the position
    EXPECT_TRUE(f.Close());
    EXPECT_TRUE(f.Seek(0, SEEK_SET));  // still attached after Close
    char line[16];
    EXPECT_STREQ(f.GetS(line, 16), "hello\n");
    EXPECT_EQ(f.GetC(), 'w');
    EXPECT_TRUE(f.PutC('!'));
    EXPECT_EQ(f.Error(), 0);
  }
  // The destructor left it open too.
  EXPECT_EQ(std::fseek(fp, 0, SEEK_SET), 0);
  EXPECT_EQ(std::fgetc(fp), 'h');
  std::fclose(fp);
}

TEST(PxIOFile, ScanfReadsOneValue) {
  FILE* fp = std::tmpfile();
  ASSERT_NE(fp, nullptr);
  std::fputs(" 42 rest", fp);
  std::rewind(fp);
  PxIOFile f(fp);
  int v = 0;
  EXPECT_EQ(f.Scanf("%d", &v), 1);
  EXPECT_EQ(v, 42);
  f.Close();
  std::fclose(fp);
}

TEST(PxIOFile, DetachedGivesNeutralValues) {
  PxIOFile f;
  char b[4];
  EXPECT_EQ(f.Read(b, 1, 4), 0u);
  EXPECT_EQ(f.Write(b, 1, 4), 0u);
  EXPECT_FALSE(f.Seek(0, SEEK_SET));
  EXPECT_EQ(f.Tell(), 0);
  EXPECT_EQ(f.Size(), -1);
  EXPECT_FALSE(f.Flush());
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.Error(), -1);
  EXPECT_FALSE(f.PutC(1));
  EXPECT_EQ(f.GetC(), -1);
  EXPECT_EQ(f.GetS(b, 4), nullptr);
  int v;
  EXPECT_EQ(f.Scanf("%d", &v), -1);
  EXPECT_TRUE(f.Close());
  EXPECT_FALSE(f.Open("/nonexistent-folder/x", "rb"));
}

TEST(PxIOFile, OwnedStreamIsClosed) {
  PxIOFile f;
  ASSERT_TRUE(f.Open("/dev/null", "rb"));
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(f.Size(), -1);  // detached now
  EXPECT_TRUE(f.Open("/dev/null", "rb"));
}

}  // namespace
