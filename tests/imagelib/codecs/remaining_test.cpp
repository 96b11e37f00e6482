#include "imagelib/codecs/remaining.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "imagelib/core/pxfile.h"

namespace {

// What a stream of 100 bytes has left at each position, over memory and
// over a file alike: a position at or past the end leaves nothing, however
// far past it lies.
TEST(StreamRemaining, NothingIsLeftAtOrPastTheEndOfEitherStream) {
  std::vector<BYTE> bytes(100, 7);
  FILE* fp = std::tmpfile();
  ASSERT_NE(fp, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), fp), bytes.size());
  PxIOFile file(fp);
  PxMemFile memory(bytes.data(), DWORD(bytes.size()));
  const struct {
    long position;
    long left;
  } cases[] = {{0, 100}, {37, 63}, {99, 1}, {100, 0}, {101, 0}, {4 << 20, 0}, {0x7FFFFFFFL, 0}, {1L << 33, 0}};
  for (PxFile* f : {static_cast<PxFile*>(&file), static_cast<PxFile*>(&memory)}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << (f == &file ? "file" : "memory") << ", position " << c.position);
      ASSERT_TRUE(f->Seek(c.position, SEEK_SET));
      EXPECT_EQ(f->Tell(), c.position);
      EXPECT_EQ(StreamRemaining(f), c.left);
      BYTE b = 0;
      EXPECT_EQ(f->Read(&b, 1, 1), c.left > 0 ? 1u : 0u);
    }
  }
  std::fclose(fp);
}

// A stream that cannot tell its size or position cannot tell what is left.
TEST(StreamRemaining, AStreamWithoutDataCannotTell) {
  PxMemFile empty;
  EXPECT_EQ(StreamRemaining(&empty), -1);
  PxIOFile detached;
  EXPECT_EQ(StreamRemaining(&detached), -1);
}

}  // namespace
