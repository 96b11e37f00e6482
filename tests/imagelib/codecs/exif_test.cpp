#include "imagelib/codecs/exif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "codec_oracles.h"
#include "exif_builder.h"
#include "imagelib/core/pxfile.h"

using exiftest::ExifBuilder;
using exiftest::Tag;

namespace {

constexpr uint16_t kMake = 0x010F, kModel = 0x0110, kOrientation = 0x0112, kXRes = 0x011A, kYRes = 0x011B,
                   kResUnit = 0x0128, kThumbOffset = 0x0201, kThumbLength = 0x0202, kExposure = 0x829A,
                   kFNumber = 0x829D, kExifDir = 0x8769, kProgram = 0x8822, kIso = 0x8827, kVersion = 0x9000,
                   kDateTime = 0x9003, kCompression = 0x9102, kShutter = 0x9201, kAperture = 0x9202,
                   kBrightness = 0x9203, kBias = 0x9204, kDistance = 0x9206, kMetering = 0x9207, kLight = 0x9208,
                   kFlash = 0x9209, kFocal = 0x920A, kUserComment = 0x9286, kExifWidth = 0xA002,
                   kExifHeight = 0xA003, kInterop = 0xA005, kPlaneXRes = 0xA20E, kPlaneYRes = 0xA20F,
                   kPlaneUnit = 0xA210;

// A reader with its own structure, fed one section body as the section
// reader would (size = the length field, body + 2). The body lives in a
// block of exactly its size, so that the sanitizer sees any read past it,
// and stays alive with the object, since the thumbnail points into it.
struct Processed {
  std::unique_ptr<uint8_t[]> body;
  PxExifReader reader;
  bool ok = false;
  const ExifInfo& info() const { return *reader.GetInfo(); }
  const uint8_t* data() const { return body.get(); }
  explicit Processed(const std::vector<uint8_t>& b) : body(new uint8_t[b.size() ? b.size() : 1]) {
    std::copy(b.begin(), b.end(), body.get());
    ok = reader.ProcessExif(body.get(), unsigned(b.size() + 2));
  }
};

std::vector<uint8_t> UserComment(const std::string& head, int zeros, const std::string& text) {
  std::vector<uint8_t> v(head.begin(), head.end());
  v.insert(v.end(), size_t(zeros), 0);
  v.insert(v.end(), text.begin(), text.end());
  return v;
}

// --------------------------------------------------------- the tag table

class ExifByteOrder : public testing::TestWithParam<bool> {};

TEST_P(ExifByteOrder, CameraDataOfTheMainAndExifDirectories) {
  ExifBuilder b(GetParam());
  b.Append({0, 0, 0, 0});  // links to offset 8 and below are not followed
  const uint32_t sub = b.AddDirectory({
      b.Rational(kExposure, 1, 250),
      b.Rational(kFNumber, 28, 10),
      b.Short(kProgram, 2),
      b.Short(kIso, 2),  // below 50: times 200
      b.Undefined(kVersion, {'0', '2', '3', '0'}),
      b.Ascii(kDateTime, "2020:01:02 03:04:05"),
      b.Rational(kCompression, 5, 1),
      b.Rational(kBrightness, 7, 2, 10),
      b.Rational(kBias, uint32_t(-1), 3, 10),
      b.Rational(kDistance, 3, 1),
      b.Short(kMetering, 5),
      b.Short(kLight, 1),
      b.Short(kFlash, 0x19),
      b.Rational(kFocal, 50, 1),
      b.Undefined(kUserComment, UserComment("ASCII", 3, "Hello   ")),
      b.Long(kExifWidth, 4000),
      b.Short(kExifHeight, 3000),
      b.Rational(kPlaneXRes, 4000, 1),
      b.Rational(kPlaneYRes, 4000, 1),
      b.Short(kPlaneUnit, 3),
  });
  const uint32_t main = b.AddDirectory({
      b.Ascii(kMake, "Canon"),
      b.Ascii(kModel, "PowerShot S100"),
      b.Short(kOrientation, 6),
      b.Rational(kXRes, 72, 1),
      b.Rational(kYRes, 72, 1),
      b.Short(kResUnit, 2),
      b.Long(kExifDir, sub),
  });
  b.SetFirst(main);

  Processed p(b.Body());
  ASSERT_TRUE(p.ok) << p.reader.GetLastError();
  const ExifInfo& e = p.info();
  EXPECT_STREQ(e.cameraMake, "Canon");
  EXPECT_STREQ(e.cameraModel, "PowerShot S100");
  EXPECT_EQ(e.orientation, 6);
  EXPECT_FLOAT_EQ(e.xResolution, 72.0f);
  EXPECT_FLOAT_EQ(e.yResolution, 72.0f);
  EXPECT_FLOAT_EQ(e.resolutionUnit, 1.0f);
  EXPECT_FLOAT_EQ(e.exposureTime, 0.004f);
  EXPECT_FLOAT_EQ(e.apertureFNumber, 2.8f);
  EXPECT_EQ(e.exposureProgram, 2);
  EXPECT_EQ(e.isoEquivalent, 400);
  EXPECT_STREQ(e.version, "0230");
  EXPECT_STREQ(e.dateTime, "2020:01:02 03:04:05");
  EXPECT_EQ(e.compressionLevel, 5);
  EXPECT_FLOAT_EQ(e.brightness, 3.5f);
  EXPECT_NEAR(e.exposureBias, -1.0 / 3.0, 1e-6);
  EXPECT_FLOAT_EQ(e.distance, 3.0f);
  EXPECT_EQ(e.meteringMode, 5);
  EXPECT_EQ(e.lightSource, 1);
  EXPECT_EQ(e.flashUsed, 1);
  EXPECT_FLOAT_EQ(e.focalLength, 50.0f);
  EXPECT_STREQ(e.comments, "Hello");
  EXPECT_NEAR(e.focalPlaneUnits, 0.3937008, 1e-7);
  EXPECT_FLOAT_EQ(e.focalPlaneXRes, 4000.0f);
  // The widest EXIF size over the focal plane resolution, in inches.
  EXPECT_NEAR(e.ccdWidth, 4000 * 0.3937008 / 4000, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Orders, ExifByteOrder, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Motorola" : "Intel"; });

TEST(ExifTags, ResolutionUnitsAsFactorsToInches) {
  const struct {
    uint16_t unit;
    float factor;
  } cases[] = {{1, 1.0f}, {2, 1.0f}, {3, 0.3937008f}, {4, 0.03937008f}, {5, 0.00003937008f}, {7, 0.0f}};
  for (const auto& c : cases) {
    ExifBuilder b(true);
    b.AddDirectory({b.Rational(kXRes, 72, 1), b.Short(kResUnit, c.unit)});
    Processed p(b.Body());
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.info().resolutionUnit, c.factor) << c.unit;
  }
}

TEST(ExifTags, OddValues) {
  ExifBuilder b(false);
  b.AddDirectory({
      b.Short(kOrientation, 9),         // out of range: 0, and the walk goes on
      b.Rational(kShutter, 8, 1),       // 2^-8 s
      b.Rational(kAperture, 4, 1),      // sqrt(2)^4
      b.Rational(kFNumber, 5, 0),       // a zero denominator reads 0 ...
      b.Ascii(kMake, "After"),
  });
  Processed p(b.Body());
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.info().orientation, 0);
  EXPECT_STREQ(p.reader.GetLastError(), "Undefined rotation value");
  EXPECT_FLOAT_EQ(p.info().exposureTime, 1.0f / 256.0f);
  EXPECT_FLOAT_EQ(p.info().apertureFNumber, 0.0f);  // ... after the aperture value set 4
  EXPECT_STREQ(p.info().cameraMake, "After");

  ExifBuilder c(true);
  c.AddDirectory({c.Rational(kFNumber, 28, 10), c.Rational(kAperture, 4, 1), c.Rational(kExposure, 1, 60),
                  c.Rational(kShutter, 8, 1)});
  Processed q(c.Body());
  EXPECT_FLOAT_EQ(q.info().apertureFNumber, 2.8f);  // set values are kept
  EXPECT_FLOAT_EQ(q.info().exposureTime, 1.0f / 60.0f);
}

TEST(ExifTags, UserCommentForms) {
  const struct {
    std::vector<uint8_t> value;
    const char* want;
  } cases[] = {
      {UserComment("ASCII", 3, "Hello   "), "Hello"},
      {UserComment("ASCII", 0, "  Hi"), "Hi"},
      {UserComment("ASCII", 5, ""), ""},                 // nothing after the code
      {UserComment("", 0, "     "), ""},                 // spaces only
      {UserComment("", 0, "plain text"), "plain text"},
      {UserComment("ASCII", 0, ""), ""},
  };
  for (const auto& c : cases) {
    ExifBuilder b(false);
    b.AddDirectory({b.Undefined(kUserComment, c.value)});
    Processed p(b.Body());
    ASSERT_TRUE(p.ok);
    EXPECT_STREQ(p.info().comments, c.want);
  }
  // At most 199 characters.
  ExifBuilder b(true);
  b.AddDirectory({b.Undefined(kUserComment, UserComment("", 0, std::string(500, 'x')))});
  Processed p(b.Body());
  EXPECT_EQ(std::strlen(p.info().comments), 199u);
}

TEST(ExifTags, Thumbnail) {
  ExifBuilder b(false);
  const uint32_t main = b.AddDirectory({b.Short(kOrientation, 1)});
  const uint32_t thumb = b.AddDirectory({b.Long(kThumbOffset, 0), b.Long(kThumbLength, 6)});
  const uint32_t data = b.Size();
  b.Append({0xFF, 0xD8, 1, 2, 0xFF, 0xD9});
  b.SetNext(main, thumb);
  // Point the thumbnail offset at the data.
  ExifBuilder c = b;
  {
    std::vector<uint8_t>& t = b.Tiff();
    const std::vector<uint8_t> off = b.Bytes32(data);
    std::copy(off.begin(), off.end(), t.begin() + thumb + 2 + 8);
  }
  Processed p(b.Body());
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.info().thumbnailSize, 6u);
  EXPECT_EQ(p.info().thumbnailPointer, p.data() + 6 + data);
  EXPECT_EQ(p.info().thumbnailPointer[0], 0xFF);

  // Offset + length past the end: not kept.
  {
    std::vector<uint8_t>& t = c.Tiff();
    const std::vector<uint8_t> off = c.Bytes32(data + 1);
    std::copy(off.begin(), off.end(), t.begin() + thumb + 2 + 8);
  }
  Processed q(c.Body());
  ASSERT_TRUE(q.ok);
  EXPECT_EQ(q.info().thumbnailPointer, nullptr);
  EXPECT_EQ(q.info().thumbnailSize, 0u);
}

TEST(ExifTags, MainResolutionWinsOverTheThumbnails) {
  {
    ExifBuilder b(true);
    const uint32_t main = b.AddDirectory({b.Rational(kXRes, 300, 1), b.Rational(kYRes, 300, 1)});
    const uint32_t thumb =
        b.AddDirectory({b.Rational(kXRes, 72, 1), b.Rational(kYRes, 72, 1), b.Short(kResUnit, 3)});
    b.SetNext(main, thumb);
    Processed p(b.Body());
    EXPECT_FLOAT_EQ(p.info().xResolution, 300.0f);
    EXPECT_FLOAT_EQ(p.info().resolutionUnit, 0.0f);  // the thumbnail's unit is not mixed in
  }
  {  // without one of its own, the picture has the thumbnail's
    ExifBuilder b(true);
    const uint32_t main = b.AddDirectory({b.Ascii(kMake, "x")});
    const uint32_t thumb = b.AddDirectory({b.Rational(kXRes, 72, 1), b.Short(kResUnit, 2)});
    b.SetNext(main, thumb);
    Processed p(b.Body());
    EXPECT_FLOAT_EQ(p.info().xResolution, 72.0f);
  }
}

TEST(ExifTags, FiveLevelsAreWalkedTheSixthFailsAlone) {
  ExifBuilder b(false);
  // Levels 0 to 5 along next links; each sets one field.
  std::vector<uint32_t> dirs;
  const uint16_t tags[] = {kMetering, kLight, kProgram, kCompression, kFlash, kIso};
  for (uint16_t t : tags) dirs.push_back(b.AddDirectory({b.Short(t, 3)}));
  for (size_t i = 0; i + 1 < dirs.size(); ++i) b.SetNext(dirs[i], dirs[i + 1]);
  b.SetFirst(dirs[0]);
  Processed p(b.Body());
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.info().meteringMode, 3);
  EXPECT_EQ(p.info().flashUsed, 1);     // level 4
  EXPECT_EQ(p.info().isoEquivalent, 0);  // level 5 is refused
  EXPECT_STREQ(p.reader.GetLastError(), "Maximum directory nesting exceeded (corrupt exif header)");
}

// -------------------------------------------------------- hostile sections

struct Hostile {
  const char* name;
  std::function<std::vector<uint8_t>()> body;
  bool ok;
  const char* error;  // "" when the text does not matter
};

std::vector<uint8_t> Prefix(const std::vector<uint8_t>& v, size_t n) { return {v.begin(), v.begin() + long(n)}; }

std::vector<Hostile> HostileCases() {
  std::vector<Hostile> cases;
  auto add = [&](const char* name, std::function<std::vector<uint8_t>()> f, bool ok, const char* error) {
    cases.push_back(Hostile{name, std::move(f), ok, error});
  };
  add("marker only", [] { return std::vector<uint8_t>{'E', 'x', 'i', 'f', 0, 0}; }, false, "Incorrect Exif header");
  add("short tiff header", [] { return Prefix(ExifBuilder(false).Body(), 12); }, false, "Incorrect Exif header");
  add("not exif", [] { return std::vector<uint8_t>{'E', 'x', 'i', 'g', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0}; }, false,
      "Incorrect Exif header");
  add("bad byte order", [] { return std::vector<uint8_t>{'E', 'x', 'i', 'f', 0, 0, 'I', 'M', 42, 0, 8, 0, 0, 0}; },
      false, "Invalid Exif alignment marker.");
  add("not 42", [] { return std::vector<uint8_t>{'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 43, 0, 0, 0, 8}; }, false,
      "Invalid Exif start (1)");
  add("no directory after the header", [] { return ExifBuilder(true).Body(); }, false, "");
  add("first directory far outside",
      [] {
        ExifBuilder b(false);
        b.AddDirectory({b.Short(kOrientation, 1)});
        b.SetFirst(0xFFFFFFF0u);
        return b.Body();
      },
      false, "Illegal subdirectory link");
  add("directory count in the last byte",
      [] {
        ExifBuilder b(false);
        b.Append({0x05});
        b.SetFirst(8);
        return b.Body();
      },
      false, "Illegal subdirectory link");
  add("huge entry count",
      [] {
        ExifBuilder b(true);
        b.Append({0xFF, 0xFF, 0, 0, 0, 0});
        return b.Body();
      },
      false, "Illegally sized directory");
  add("huge component count",
      [] {
        ExifBuilder b(false);
        b.AddDirectory({ExifBuilder::Raw(kXRes, 12, 0x20000000u, 8)});
        return b.Body();
      },
      false, "Illegal pointer offset value in EXIF.");
  add("offset that wraps in 32 bits",
      [] {
        ExifBuilder b(true);
        b.AddDirectory({ExifBuilder::Raw(kMake, 2, 16, 0xFFFFFFF8u)});
        return b.Body();
      },
      false, "Illegal pointer offset value in EXIF.");
  add("illegal format",
      [] {
        ExifBuilder b(false);
        b.AddDirectory({ExifBuilder::Raw(kMake, 13, 1, 0)});
        return b.Body();
      },
      false, "Illegal format code in EXIF dir");
  add("next link past the end",
      [] {
        ExifBuilder b(false);
        b.AddDirectory({b.Short(kOrientation, 3)}, 5000);
        return b.Body();
      },
      false, "Illegal subdirectory link");
  add("next link cut off",
      [] {
        ExifBuilder b(true);
        b.AddDirectory({b.Short(kOrientation, 3)});
        std::vector<uint8_t> body = b.Body();
        body.pop_back();  // half the link is missing: no next directory
        body.pop_back();
        return body;
      },
      true, "");
  add("next link to itself",
      [] {
        ExifBuilder b(false);
        const uint32_t d = b.AddDirectory({b.Short(kOrientation, 3)});
        b.SetNext(d, d);
        return b.Body();
      },
      true, "Maximum directory nesting exceeded (corrupt exif header)");
  add("exif directory link to itself",
      [] {
        ExifBuilder b(true);
        b.Append({0, 0, 0, 0});
        const uint32_t d = b.AddDirectory({ExifBuilder::Raw(kExifDir, 4, 1, 12)});
        b.SetFirst(d);
        return b.Body();
      },
      true, "Maximum directory nesting exceeded (corrupt exif header)");
  add("exif directory link outside",
      [] {
        ExifBuilder b(false);
        b.AddDirectory({b.Long(kInterop, 0x7FFFFFFF)});
        return b.Body();
      },
      false, "Illegal subdirectory link");
  add("zero-count value with a wild offset",
      [] {
        ExifBuilder b(false);
        b.AddDirectory({ExifBuilder::Raw(kMake, 2, 0, 0xFFFFFFFFu), ExifBuilder::Raw(kModel, 0, 9, 0xFFFFFFFFu)});
        return b.Body();
      },
      true, "");
  add("text without an end at the end of the data",
      [] {
        ExifBuilder b(true);
        b.AddDirectory({b.Ascii(kMake, "ABCDEFGH", false)});
        return b.Body();
      },
      true, "");
  add("garbage at offset 8, the directory elsewhere",
      [] {
        ExifBuilder b(false);
        b.Append(std::vector<uint8_t>(40, 0xEE));
        const uint32_t d = b.AddDirectory({b.Short(kOrientation, 8)});
        b.SetFirst(d);
        return b.Body();
      },
      true, "");
  add("thumbnail offset and length that wrap",
      [] {
        ExifBuilder b(false);
        b.AddDirectory({b.Long(kThumbOffset, 0xFFFFFFFFu), b.Long(kThumbLength, 2)});
        return b.Body();
      },
      true, "");
  add("negative and huge rationals",
      [] {
        ExifBuilder b(true);
        b.AddDirectory({b.Rational(kXRes, 0x80000000u, 1), b.SignedLong(kIso, -20000000),
                        b.Rational(kShutter, 0x7FFFFFFF, 1), b.Rational(kAperture, 0x7FFFFFFF, 1),
                        b.Rational(kFocal, 1, 0x80000000u, 10)});
        return b.Body();
      },
      true, "");
  return cases;
}

class ExifHostile : public testing::TestWithParam<Hostile> {};

TEST_P(ExifHostile, IsRefusedOrReadWithinTheSection) {
  const Hostile& h = GetParam();
  Processed p(h.body());
  EXPECT_EQ(p.ok, h.ok) << p.reader.GetLastError();
  if (h.error[0]) {
    EXPECT_STREQ(p.reader.GetLastError(), h.error);
  }
  EXPECT_EQ(p.info().thumbnailPointer, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, ExifHostile, testing::ValuesIn(HostileCases()),
                         [](const testing::TestParamInfo<Hostile>& i) { return oracle::TestName(i.param.name); });

TEST(ExifHostileValues, AreBoundedByTheirOwnSize) {
  ExifBuilder b(true);
  b.AddDirectory({b.Ascii(kMake, "ABCDEFGH", false), b.Ascii(kModel, std::string(60, 'm'))});
  Processed p(b.Body());
  ASSERT_TRUE(p.ok);
  EXPECT_STREQ(p.info().cameraMake, "ABCDEFGH");
  EXPECT_EQ(std::strlen(p.info().cameraModel), 39u);

  ExifBuilder c(false);
  c.AddDirectory({c.Rational(kXRes, 0x80000000u, 1), c.Rational(kIso, 0x7FFFFFFF, 1)});
  Processed q(c.Body());
  EXPECT_LT(q.info().xResolution, 0.0f);  // a signed numerator: the JPEG codec ignores it
}

// ---------------------------------------------------------- JPEG sections

std::vector<uint8_t> Section(uint8_t marker, const std::vector<uint8_t>& body) {
  return ExifBuilder::Section(marker, body);
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const std::vector<uint8_t> kSoi = {0xFF, 0xD8};
const std::vector<uint8_t> kFrame = {8, 0x01, 0x23, 0x04, 0x56, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
const std::vector<uint8_t> kScanAndData = {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0x12, 0x34, 0x56, 0xFF, 0xD9};

std::vector<uint8_t> ExifSection() {
  ExifBuilder b(true);
  b.AddDirectory({b.Ascii(kMake, "Maker"), b.Short(kOrientation, 3)});
  return b.Segment();
}

std::vector<uint8_t> Bytes(PxMemFile& f) {
  const BYTE* p = f.GetBuffer(false);
  return p ? std::vector<uint8_t>(p, p + f.Size()) : std::vector<uint8_t>{};
}

TEST(ExifSections, ReadKeepAndWriteBack) {
  const std::vector<uint8_t> jfif = Section(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
  const std::vector<uint8_t> comment = Section(0xFE, {'L', 'i', 'n', 'e', '\r', '\n', 'T', 'w', 'o', 0x01, '\t', '!'});
  const std::vector<uint8_t> tables = Section(0xDB, std::vector<uint8_t>(65, 1));
  const std::vector<uint8_t> frame = Section(0xC0, kFrame);
  std::vector<uint8_t> file = Cat({kSoi, jfif, ExifSection(), comment, Section(0xE2, {'I', 'C', 'C'}), tables,
                                   frame, kScanAndData});

  PxExifReader r;
  {
    PxMemFile f(file.data(), DWORD(file.size()));
    ASSERT_TRUE(r.ReadSections(&f, PxExifReader::kReadExif | PxExifReader::kReadImage)) << r.GetLastError();
  }
  const ExifInfo& e = *r.GetInfo();
  EXPECT_TRUE(e.isExif);
  EXPECT_STREQ(e.cameraMake, "Maker");
  EXPECT_EQ(e.orientation, 3);
  EXPECT_STREQ(e.comments, "Line\nTwo?\t!");
  EXPECT_EQ(e.height, 0x123);
  EXPECT_EQ(e.width, 0x456);
  EXPECT_EQ(e.isColour, 1);
  EXPECT_EQ(e.process, 0xC0);
  // APP0 is dropped; APP1, COM, APP2, DQT, SOF, SOS and the data after it are kept.
  ASSERT_EQ(r.GetSectionCount(), 7);
  EXPECT_EQ(r.GetSection(6).type, PxExifReader::kImageData);
  EXPECT_EQ(r.GetSection(6).size, 5u);

  // Written back: the file less its APP0.
  PxMemFile out;
  out.Open();
  ASSERT_TRUE(r.WriteSections(&out)) << r.GetLastError();
  EXPECT_EQ(Bytes(out), Cat({kSoi, ExifSection(), comment, Section(0xE2, {'I', 'C', 'C'}), tables, frame,
                             kScanAndData}));

  // Only EXIF and comment kept, then put in front of another stream, whose
  // own APP0 and APP1 go.
  r.KeepExifOnly();
  ASSERT_EQ(r.GetSectionCount(), 2);
  std::vector<uint8_t> other = Cat({kSoi, jfif, Section(0xE1, {'X', 'M', 'P'}), tables, frame, kScanAndData});
  PxMemFile f(other.data(), DWORD(other.size()));
  ASSERT_TRUE(r.ReadSections(&f, PxExifReader::kReadImage));
  PxMemFile out2;
  out2.Open();
  ASSERT_TRUE(r.WriteSections(&out2));
  EXPECT_EQ(Bytes(out2), Cat({kSoi, ExifSection(), comment, tables, frame, kScanAndData}));
}

TEST(ExifSections, WritingAddsJfifWhenTheFirstSectionIsNeitherAppZeroNorExif) {
  const std::vector<uint8_t> tables = Section(0xDB, std::vector<uint8_t>(65, 2));
  std::vector<uint8_t> file = Cat({kSoi, tables, Section(0xC0, kFrame), kScanAndData});
  PxExifReader r;
  PxMemFile f(file.data(), DWORD(file.size()));
  ASSERT_TRUE(r.ReadSections(&f, PxExifReader::kReadImage));
  PxMemFile out;
  out.Open();
  ASSERT_TRUE(r.WriteSections(&out));
  const std::vector<uint8_t> jfif = {0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00,
                                     0x01, 0x01, 0x01, 0x01, 0x2C, 0x01, 0x2C, 0x00, 0x00};
  EXPECT_EQ(Bytes(out), Cat({kSoi, jfif, tables, Section(0xC0, kFrame), kScanAndData}));
}

TEST(ExifSections, WritingWithoutTheScanWritesNothing) {
  std::vector<uint8_t> file = Cat({kSoi, ExifSection(), Section(0xC0, kFrame), kScanAndData});
  PxExifReader r;
  PxMemFile f(file.data(), DWORD(file.size()));
  ASSERT_TRUE(r.ReadSections(&f, PxExifReader::kReadExif));  // the scan is the last kept section
  PxMemFile out;
  out.Open();
  EXPECT_FALSE(r.WriteSections(&out));
  EXPECT_STREQ(r.GetLastError(), "Can't write exif : didn't read all");
  EXPECT_EQ(out.Size(), 0);
}

TEST(ExifSections, DamagedStreams) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* error;
    bool exif;
  };
  std::vector<uint8_t> many = Cat({kSoi, ExifSection()});
  for (int i = 0; i < 25; ++i) many = Cat({many, Section(0xE3, {uint8_t(i)})});
  many = Cat({many, kScanAndData});
  const Case cases[] = {
      {"too many sections", many, "Too many sections in jpg file", true},
      {"padding", Cat({kSoi, std::vector<uint8_t>(8, 0xFF), {0xC0}}), "too many padding bytes", false},
      {"end before the scan", Cat({kSoi, ExifSection(), {0xFF, 0xD9, 0, 2}}), "No image in jpeg!", true},
      {"length below 2", Cat({kSoi, {0xFF, 0xE2, 0, 1}}), "invalid marker", false},
      {"cut section", Cat({kSoi, {0xFF, 0xE2, 0, 50, 1, 2, 3}}), "Premature end of file?", false},
      {"cut length", Cat({kSoi, {0xFF, 0xE2, 0}}), "Premature end of file?", false},
      {"no scan", Cat({kSoi, ExifSection()}), "Premature end of file?", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStdout();
    PxExifReader r;
    std::vector<uint8_t> file = c.file;
    PxMemFile f(file.data(), DWORD(file.size()));
    EXPECT_FALSE(r.ReadSections(&f, PxExifReader::kReadExif | PxExifReader::kReadImage));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(r.GetLastError(), c.error);
    EXPECT_EQ(r.GetInfo()->isExif, c.exif);
  }
  // Not a JPEG at all: false, no text.
  std::vector<uint8_t> gif = {'G', 'I', 'F'};
  PxExifReader r;
  PxMemFile f(gif.data(), DWORD(gif.size()));
  EXPECT_FALSE(r.ReadSections(&f, PxExifReader::kReadExif));
  EXPECT_STREQ(r.GetLastError(), "");
}

TEST(ExifSections, ShortFrameHeaderAndLongComment) {
  std::vector<uint8_t> longText(1500, 'c');
  std::vector<uint8_t> file =
      Cat({kSoi, Section(0xFE, longText), Section(0xC2, {8, 0, 1}), kScanAndData});
  PxExifReader r;
  PxMemFile f(file.data(), DWORD(file.size()));
  ASSERT_TRUE(r.ReadSections(&f, PxExifReader::kReadExif));
  EXPECT_EQ(std::strlen(r.GetInfo()->comments), 998u);
  EXPECT_EQ(r.GetInfo()->width, 0);  // the frame section is too short to say
}

}  // namespace
