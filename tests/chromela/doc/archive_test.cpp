// The archive stream: little-endian numbers and the framework's string forms.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chromela/doc/archive.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Prefix(const Bytes& data, size_t n) { return Bytes(data.begin(), data.begin() + long(n)); }

TEST(Archive, NumbersAreLittleEndianAndReadBack) {
  CArchiveWriter ar;
  ar.WriteByte(0xA5);
  ar.WriteWord(0x1234);
  ar.WriteDword(0x89ABCDEF);
  ar.WriteLong(-2);
  const Bytes expected = {0xA5, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0xFE, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(ar.Data(), expected);

  CArchiveReader in(ar.Data());
  BYTE b;
  WORD w;
  DWORD d;
  LONG l;
  ASSERT_TRUE(in.ReadByte(b) && in.ReadWord(w) && in.ReadDword(d) && in.ReadLong(l));
  EXPECT_EQ(b, 0xA5);
  EXPECT_EQ(w, 0x1234);
  EXPECT_EQ(d, 0x89ABCDEFu);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_FALSE(in.ReadByte(b));
}

TEST(Archive, AReadPastTheEndConsumesNothing) {
  const Bytes data = {1, 2, 3};
  CArchiveReader in(data);
  DWORD d = 7;
  EXPECT_FALSE(in.ReadDword(d));
  EXPECT_EQ(d, 7u);
  EXPECT_EQ(in.Position(), 0u);
  std::span<const BYTE> block;
  EXPECT_FALSE(in.ReadBlock(4, block));
  ASSERT_TRUE(in.ReadBlock(3, block));
  EXPECT_EQ(block.data(), data.data()) << "a block is a view of the data";
}

TEST(Archive, NarrowStringsTakeTheShortestLengthForm) {
  struct Row {
    size_t length;
    Bytes prefix;
  };
  const Row rows[] = {
      {0, {0x00}},
      {8, {0x08}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
  };
  for (const Row& row : rows) {
    std::string text(row.length, 'x');
    if (!text.empty()) text.back() = 'y';
    CArchiveWriter ar;
    ar.WriteString(text);
    ASSERT_EQ(ar.Data().size(), row.prefix.size() + row.length) << row.length;
    EXPECT_EQ(Prefix(ar.Data(), row.prefix.size()), row.prefix) << row.length;

    CArchiveReader in(ar.Data());
    CArchiveString back;
    ASSERT_TRUE(in.ReadString(back)) << row.length;
    EXPECT_FALSE(back.wide);
    EXPECT_EQ(back.narrow, text);
    EXPECT_EQ(in.Remaining(), 0u);
  }
}

TEST(Archive, ReaderAcceptsEveryLengthFormNarrowAndWide) {
  struct Row {
    const char* name;
    Bytes data;
    bool wide;
    std::string narrow;
    std::u16string utf16;
  };
  const Row rows[] = {
      {"one byte", {0x02, 'a', 'b'}, false, "ab", {}},
      {"16-bit", {0xFF, 0x02, 0x00, 'a', 'b'}, false, "ab", {}},
      {"32-bit", {0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 'a', 'b'}, false, "ab", {}},
      {"wide, one byte", {0xFF, 0xFE, 0xFF, 0x02, 0xBF, 0x7E, 0xFE, 0x56}, true, {}, u"线图"},
      {"wide, 16-bit", {0xFF, 0xFE, 0xFF, 0xFF, 0x01, 0x00, 0x41, 0x00}, true, {}, u"A"},
      {"wide, 32-bit",
       {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x41, 0x00},
       true,
       {},
       u"A"},
      {"empty wide", {0xFF, 0xFE, 0xFF, 0x00}, true, {}, u""},
  };
  for (const Row& row : rows) {
    CArchiveReader in(row.data);
    CArchiveString text;
    ASSERT_TRUE(in.ReadString(text)) << row.name;
    EXPECT_EQ(text.wide, row.wide) << row.name;
    EXPECT_EQ(text.narrow, row.narrow) << row.name;
    EXPECT_EQ(text.utf16, row.utf16) << row.name;
    EXPECT_EQ(in.Remaining(), 0u) << row.name;
  }
}

TEST(Archive, ReaderRefusesCutAndOversizedStrings) {
  struct Row {
    const char* name;
    Bytes data;
  };
  const Row rows[] = {
      {"nothing", {}},
      {"text cut short", {0x03, 'a', 'b'}},
      {"16-bit length cut", {0xFF, 0x02}},
      {"32-bit length cut", {0xFF, 0xFF, 0xFF, 0x02, 0x00}},
      {"huge 32-bit length", {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F, 'a'}},
      {"64-bit length form", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 'a'}},
      {"wide text of odd bytes", {0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00, 0x42}},
      {"wide marker twice", {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x00}},
      {"wide marker alone", {0xFF, 0xFE, 0xFF}},
  };
  for (const Row& row : rows) {
    CArchiveReader in(row.data);
    CArchiveString text;
    EXPECT_FALSE(in.ReadString(text)) << row.name;
  }
}

}  // namespace
