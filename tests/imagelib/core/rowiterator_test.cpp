#include <gtest/gtest.h>

#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/rowiterator.h"

namespace {

// A 24-bit picture whose bytes count up through the pixel rows.
PxImage Numbered(DWORD w, DWORD h, DWORD bpp = 24) {
  PxImage p(w, h, bpp, 0);
  BYTE* bits = p.GetBits(0);
  for (DWORD i = 0; i < p.GetRowBytes() * h; ++i) bits[i] = BYTE(i + 1);
  return p;
}

}  // namespace

TEST(RowIterator, SetYAcceptsThePositionPastTheLastRowOnly) {
  PxImage p = Numbered(3, 2);
  PxRowIterator it(&p);
  EXPECT_EQ(it.GetRowPointer(), p.GetBits(0));
  it.SetY(2);
  BYTE* past = p.GetBits(0) + 2 * p.GetRowBytes();
  EXPECT_EQ(it.GetRowPointer(), past);
  it.SetY(3);
  EXPECT_EQ(it.GetRowPointer(), past);
  it.SetY(-1);
  EXPECT_EQ(it.GetRowPointer(), past);
  EXPECT_EQ(it.GetRowPointerAt(1), p.GetBits(1));
  EXPECT_EQ(it.GetRowPointerAt(7), p.GetBits(1));
}

TEST(RowIterator, NothingIsReadOrWrittenPastTheLastRow) {
  PxImage p = Numbered(3, 2);
  const std::vector<BYTE> before(p.GetBits(0), p.GetBits(0) + p.GetSize() - 40);
  PxRowIterator it(&p);
  it.SetY(2);
  std::vector<BYTE> buffer(64, 0xAB);
  it.WriteRow(buffer.data(), -1);
  it.ReadRow(buffer.data(), 12);
  EXPECT_EQ(buffer, std::vector<BYTE>(64, 0xAB));
  EXPECT_EQ(std::vector<BYTE>(p.GetBits(0), p.GetBits(0) + before.size()), before);
  // PrevRow comes back onto the last row.
  EXPECT_TRUE(it.PrevRow());
  EXPECT_EQ(it.GetRowPointer(), p.GetBits(1));
}

TEST(RowIterator, WalksDownFromTheLastRow) {
  PxImage p = Numbered(2, 3);
  PxRowIterator it(&p);
  it.MoveToLastRow();
  EXPECT_TRUE(it.IsInside());
  EXPECT_EQ(it.GetRowPointer(), p.GetBits(2));
  EXPECT_TRUE(it.PrevRow());
  EXPECT_TRUE(it.PrevRow());
  EXPECT_EQ(it.GetRowPointer(), p.GetBits(0));
  EXPECT_FALSE(it.PrevRow());
  EXPECT_EQ(it.GetRowPointer(), p.GetBits(0));
  EXPECT_FALSE(it.IsInside());

  PxImage one = Numbered(4, 1);
  PxRowIterator single(&one);
  single.MoveToLastRow();
  EXPECT_FALSE(single.PrevRow());
}

TEST(RowIterator, RowCopiesByLength) {
  PxImage p = Numbered(3, 2);  // 9 bytes of pixels in 12-byte rows
  const DWORD rowBytes = p.GetRowBytes();
  ASSERT_EQ(rowBytes, 12u);
  PxRowIterator it(&p);

  std::vector<BYTE> out(40, 0);
  it.ReadRow(out.data(), -1);
  EXPECT_EQ(out, std::vector<BYTE>(40, 0));
  it.ReadRow(out.data(), 10000);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + rowBytes, p.GetBits(0)));
  EXPECT_EQ(out[rowBytes], 0);

  std::vector<BYTE> in(rowBytes, 0x5A);
  it.SetY(1);
  it.WriteRow(in.data(), -1);
  EXPECT_TRUE(std::equal(in.begin(), in.end(), p.GetBits(1)));
  in.assign(rowBytes, 0x11);
  it.WriteRow(in.data(), 2);
  EXPECT_EQ(p.GetBits(1)[1], 0x11);
  EXPECT_EQ(p.GetBits(1)[2], 0x5A);
}

TEST(RowIterator, ColumnsOfEightAndTwentyFourBitPictures) {
  PxImage p = Numbered(3, 4);
  PxRowIterator it(&p);
  std::vector<BYTE> column(13, 0xEE);
  ASSERT_TRUE(it.ReadColumn(column.data(), 1));
  for (DWORD i = 0; i < 4; ++i)
    for (DWORD c = 0; c < 3; ++c) EXPECT_EQ(column[3 * i + c], p.GetBits(i)[3 + c]);
  EXPECT_EQ(column[12], 0xEE);

  for (BYTE& b : column) b = BYTE(b + 1);
  ASSERT_TRUE(it.WriteColumn(column.data(), 2));
  for (DWORD i = 0; i < 4; ++i) EXPECT_EQ(p.GetBits(i)[6], column[3 * i]);

  PxImage grey = Numbered(5, 3, 8);
  PxRowIterator g(&grey);
  std::vector<BYTE> bytes(3);
  ASSERT_TRUE(g.ReadColumn(bytes.data(), 4));
  for (DWORD i = 0; i < 3; ++i) EXPECT_EQ(bytes[i], grey.GetBits(i)[4]);
}

TEST(RowIterator, ColumnsRefusedBelowEightBitsAndOutsideThePicture) {
  for (DWORD bpp : {1u, 4u}) {
    PxImage p = Numbered(8, 2, bpp);
    PxRowIterator it(&p);
    std::vector<BYTE> column(4, 0xEE);
    EXPECT_FALSE(it.ReadColumn(column.data(), 0));
    EXPECT_FALSE(it.WriteColumn(column.data(), 0));
    EXPECT_EQ(column, std::vector<BYTE>(4, 0xEE));
  }
  PxImage p = Numbered(3, 2);
  PxRowIterator it(&p);
  std::vector<BYTE> column(6);
  EXPECT_FALSE(it.ReadColumn(column.data(), 3));
  EXPECT_FALSE(it.ReadColumn(nullptr, 0));
}

TEST(RowIterator, EmptyOrMissingPictureKeepsANullRow) {
  PxImage empty;
  PxRowIterator it(&empty);
  EXPECT_EQ(it.GetRowPointer(), nullptr);
  it.SetY(0);
  EXPECT_EQ(it.GetRowPointer(), nullptr);
  it.MoveToLastRow();
  EXPECT_EQ(it.GetRowPointer(), nullptr);
  EXPECT_FALSE(it.PrevRow());
  BYTE buffer[4] = {1, 2, 3, 4};
  it.WriteRow(buffer, 4);
  it.ReadRow(buffer, 4);
  EXPECT_FALSE(it.ReadColumn(buffer, 0));
  EXPECT_FALSE(it.IsInside());

  PxRowIterator none(nullptr);
  EXPECT_EQ(none.GetRowPointer(), nullptr);
  none.SetY(0);
  none.MoveToLastRow();
  none.WriteRow(buffer, -1);
  EXPECT_EQ(none.GetRowPointerAt(0), nullptr);
  EXPECT_FALSE(none.IsInside());
}
