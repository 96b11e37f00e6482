#pragma once
// Independent readers and writers for the PNG and JPEG tests: libpng and
// libjpeg called directly, without the codecs under test.

#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imagelib/core/pxfile.h"
#include "imagelib/core/pximage.h"

namespace oracle {

std::vector<uint8_t> ReadFileBytes(const std::string& path);

// ------------------------------------------------------------------- PNG

// Pixels as 8-bit RGBA, first row at the top, by libpng's own transforms.
struct Rgba {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
  const uint8_t* At(uint32_t x, uint32_t y) const { return pixels.data() + 4 * (size_t(y) * width + x); }
};
bool ReadPngRgba(const std::vector<uint8_t>& bytes, Rgba& out);

// What the chunks of a PNG stream say.
struct PngInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  int bitDepth = 0;
  int colorType = 0;
  int interlace = 0;
  bool hasPhys = false;
  uint32_t physX = 0, physY = 0;
  int physUnit = 0;
  std::vector<png_color> plte;
  bool hasTrns = false;
  std::vector<uint8_t> trnsAlpha;
  png_color_16 trnsColor{};
  bool hasBkgd = false;
  png_color_16 bkgd{};
};
bool ReadPngInfo(const std::vector<uint8_t>& bytes, PngInfo& out);

// A PNG stream written by libpng from rows in file layout (top row first).
struct PngSpec {
  uint32_t width = 1;
  uint32_t height = 1;
  int bitDepth = 8;
  int colorType = PNG_COLOR_TYPE_RGB;
  bool interlace = false;
  std::vector<std::vector<uint8_t>> rows;
  std::vector<png_color> plte;
  std::vector<uint8_t> trnsAlpha;           // palette files
  std::optional<png_color_16> trnsColor;    // grey and RGB files
  std::optional<uint32_t> physX, physY;
  int physUnit = PNG_RESOLUTION_METER;
};
std::vector<uint8_t> WritePng(const PngSpec& spec);

// ------------------------------------------------------------------ JPEG

struct JpegStream {
  uint32_t width = 0;
  uint32_t height = 0;
  int numComponents = 0;     // in the file
  int colorSpace = 0;        // J_COLOR_SPACE of the file
  int outComponents = 0;     // of `samples`
  std::vector<uint8_t> samples;  // first row at the top
  int densityUnit = 0;
  int xDensity = 0;
  int yDensity = 0;
  bool sawJfif = false;
  bool progressive = false;
  bool arithmetic = false;
  int hSamp[4] = {};
  int vSamp[4] = {};
  std::vector<uint16_t> quant0;  // luminance table, natural order
};
// headerOnly: stop after the header (no samples).
bool ReadJpeg(const std::vector<uint8_t>& bytes, JpegStream& out, bool headerOnly = false);
// The luminance table libjpeg makes for a quality.
std::vector<uint16_t> LuminanceTableFor(int quality, bool forceBaseline = false);

// ----------------------------------------------------------- our pictures

// Pixel (x, y) with y counted from the top of the picture.
inline RGBQUAD TopDown(const PxImage& img, uint32_t x, uint32_t y) {
  return img.GetPixelColor(LONG(x), LONG(img.GetHeight() - 1 - y), true);
}

std::vector<uint8_t> EncodeToBytes(PxImage& img, DWORD type);
std::vector<uint8_t> EncodeToBytes(PxImage&& img, DWORD type);
bool DecodeBytes(const std::vector<uint8_t>& bytes, PxImage& img, DWORD type);
// The same bytes read from a file, as the program reads pictures.
bool DecodeBytesFromFile(const std::vector<uint8_t>& bytes, PxImage& img, DWORD type);

// What a decode gives, as 16 hex digits: "refused", or a hash of the size,
// depth, palette, every pixel (index, colour and alpha, which is 255 without
// an alpha plane), the transparent index and colour and the frame count.
// Tables of expected digests pin a decoder's results down byte for byte.
// The bytes are decoded from memory and from a file; when the two differ,
// the result says "memory <digest>, file <digest>".
std::string DecodeDigest(const std::vector<uint8_t>& bytes, DWORD type);

// A test name from a file path or a description: the last path part, with
// every character but letters and digits made '_'.
std::string TestName(const std::string& text);

// ---------------------------------------------------------------- streams

// A stream that takes no more than `room` bytes.
class FullStream : public PxMemFile {
 public:
  explicit FullStream(size_t room) : m_Room(room) { Open(); }
  unsigned int Write(const void* buffer, unsigned int size, unsigned int count) override {
    if (size_t(Size()) + size_t(size) * count > m_Room) return 0;
    return PxMemFile::Write(buffer, size, count);
  }

 private:
  size_t m_Room;
};

// Counts the reads and cancels the decoder at read number `cancelAt`.
class CancellingStream : public PxMemFile {
 public:
  CancellingStream(const std::vector<uint8_t>& bytes, PxImage& target, int cancelAt)
      : PxMemFile(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size())), m_Target(target), m_CancelAt(cancelAt) {}
  unsigned int Read(void* buffer, unsigned int size, unsigned int count) override {
    if (++reads == m_CancelAt) m_Target.SetEscape(1);
    return PxMemFile::Read(buffer, size, count);
  }
  int reads = 0;

 private:
  PxImage& m_Target;
  int m_CancelAt;
};

}  // namespace oracle
