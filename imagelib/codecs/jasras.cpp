// Sun raster: a 32-byte big-endian header, an optional colour map and rows
// padded to 16 bits. Types 0 (old), 1 (standard), 2 (byte-encoded runs) and
// 3 (RGB order); depths 1, 8, 24 and 32.

#include <algorithm>
#include <cstring>
#include <vector>

#include "imagelib/codecs/byteorder.h"
#include "imagelib/codecs/jascomponents.h"
#include "imagelib/core/pxfile.h"

namespace jas {
namespace {

constexpr uint32_t kMagic = 0x59A66A95;
constexpr uint32_t kTypeStandard = 1, kTypeByteEncoded = 2, kTypeRgb = 3;
constexpr uint32_t kMapNone = 0, kMapEqualRgb = 1;
constexpr BYTE kRunEscape = 0x80;

using byteorder::Be32;
using byteorder::PutBe32;

class RasReader : public Reader {
 public:
  explicit RasReader(PxFile* file) : m_Src(file) {}

  bool ReadHeader(Image& image) override {
    BYTE h[32];
    if (m_Src.Read(h, 32) != 32 || Be32(h) != kMagic) return false;
    m_Width = Be32(h + 4);
    m_Height = Be32(h + 8);
    m_Depth = Be32(h + 12);
    m_Type = Be32(h + 20);
    const uint32_t mapType = Be32(h + 24);
    const uint32_t mapLength = Be32(h + 28);
    if (m_Width == 0 || m_Height == 0 || m_Width > 0x7FFFFFFF || m_Height > 0x7FFFFFFF) return false;
    if (m_Depth != 1 && m_Depth != 8 && m_Depth != 24 && m_Depth != 32) return false;
    if (m_Type > kTypeRgb) return false;
    if (mapLength > m_Src.Left()) return false;

    if (mapType == kMapEqualRgb && mapLength > 0) {
      // Red, green and blue tables of equal length, one after the other.
      if (mapLength % 3 != 0 || mapLength > 3 * 256) return false;
      std::vector<BYTE> map(mapLength);
      if (m_Src.Read(map.data(), mapLength) != mapLength) return false;
      m_MapEntries = mapLength / 3;
      for (int c = 0; c < 3; ++c) m_Map[c].assign(map.begin() + c * m_MapEntries, map.begin() + (c + 1) * m_MapEntries);
    } else if (mapType <= 2) {
      // Raw maps mean nothing to us: stepped over.
      std::vector<BYTE> skip(std::min<uint32_t>(mapLength, 65536));
      for (uint32_t left = mapLength; left > 0;) {
        const size_t k = std::min<size_t>(left, skip.size());
        if (m_Src.Read(skip.data(), k) != k) return false;
        left -= uint32_t(k);
      }
    } else {
      return false;
    }

    const bool mapped = m_MapEntries > 0 && m_Depth <= 8;
    const bool colour = mapped || m_Depth >= 24;
    image.space = colour ? ColourSpace::Srgb : ColourSpace::Grey;
    image.comps.assign(colour ? 3 : 1, Component{});
    for (Component& c : image.comps) {
      c.width = m_Width;
      c.height = m_Height;
      c.precision = (!colour && m_Depth == 1) ? 1 : 8;
    }
    return true;
  }

  bool ReadSamples(Image& image) override {
    const size_t rowBytes = ((size_t(m_Width) * m_Depth + 15) / 16) * 2;
    // Runs of three bytes give at most 256 bytes each.
    const uint64_t need = MulSat(rowBytes, m_Height);
    const uint64_t room = m_Type == kTypeByteEncoded ? MulSat(m_Src.Left() / 3 + 1, 256) : m_Src.Left();
    if (need > room) return false;
    for (Component& c : image.comps) c.samples.resize(size_t(c.Count()));

    const bool mapped = image.comps.size() == 3 && m_Depth <= 8;
    const bool rgbOrder = m_Type == kTypeRgb;
    std::vector<BYTE> row(rowBytes);
    size_t i = 0;
    for (uint32_t y = 0; y < m_Height; ++y) {
      if (!ReadRow(row)) return false;
      for (uint32_t x = 0; x < m_Width; ++x, ++i) {
        switch (m_Depth) {
          case 1:
          case 8: {
            const uint32_t v = m_Depth == 1 ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x];
            if (mapped) {
              for (int c = 0; c < 3; ++c) image.comps[c].samples[i] = v < m_MapEntries ? m_Map[c][v] : 0;
            } else {
              // Without a map a set bit is black.
              image.comps[0].samples[i] = m_Depth == 1 ? int32_t(v ^ 1) : int32_t(v);
            }
            break;
          }
          default: {
            const size_t step = m_Depth / 8;
            const BYTE* p = row.data() + x * step + (step == 4 ? 1 : 0);  // 32 bits: a pad byte first
            const int r = rgbOrder ? 0 : 2;
            image.comps[0].samples[i] = p[r];
            image.comps[1].samples[i] = p[1];
            image.comps[2].samples[i] = p[2 - r];
            break;
          }
        }
      }
    }
    return true;
  }

 private:
  // One padded row, plain or expanded from runs (which may cross rows).
  bool ReadRow(std::vector<BYTE>& row) {
    if (m_Type != kTypeByteEncoded) return m_Src.Read(row.data(), row.size()) == row.size();
    for (size_t k = 0; k < row.size();) {
      if (m_RunLeft > 0) {
        const size_t n = std::min<size_t>(m_RunLeft, row.size() - k);
        std::memset(row.data() + k, m_RunValue, n);
        k += n;
        m_RunLeft -= uint32_t(n);
        continue;
      }
      const int b = m_Src.Get();
      if (b < 0) return false;
      if (b != kRunEscape) {
        row[k++] = BYTE(b);
        continue;
      }
      const int count = m_Src.Get();
      if (count < 0) return false;
      if (count == 0) {
        row[k++] = kRunEscape;
        continue;
      }
      const int value = m_Src.Get();
      if (value < 0) return false;
      m_RunValue = BYTE(value);
      m_RunLeft = uint32_t(count) + 1;
    }
    return true;
  }

  ByteSource m_Src;
  uint32_t m_Width = 0, m_Height = 0, m_Depth = 0, m_Type = 0;
  uint32_t m_MapEntries = 0;
  std::vector<BYTE> m_Map[3];
  uint32_t m_RunLeft = 0;
  BYTE m_RunValue = 0;
};

}  // namespace

std::unique_ptr<Reader> MakeRasReader(PxFile* file) { return std::make_unique<RasReader>(file); }

bool WriteRas(const Image& image, PxFile* file) {
  const size_t channels = image.comps.size();
  if (channels != 1 && channels != 3) return false;
  const uint32_t w = image.comps[0].width;
  const uint32_t h = image.comps[0].height;
  const uint32_t depth = channels == 3 ? 24 : 8;
  const size_t rowBytes = ((size_t(w) * depth + 15) / 16) * 2;
  const uint64_t length = uint64_t{rowBytes} * h;
  if (length > 0xFFFFFFFFu) return false;

  BYTE head[32];
  PutBe32(head, kMagic);
  PutBe32(head + 4, w);
  PutBe32(head + 8, h);
  PutBe32(head + 12, depth);
  PutBe32(head + 16, uint32_t(length));
  PutBe32(head + 20, kTypeStandard);
  PutBe32(head + 24, kMapNone);
  PutBe32(head + 28, 0);
  if (file->Write(head, 1, 32) != 32) return false;

  // Standard 24-bit pixels are blue, green, red.
  std::vector<BYTE> row(rowBytes, 0);
  for (uint32_t y = 0; y < h; ++y) {
    BYTE* p = row.data();
    for (uint32_t x = 0; x < w; ++x) {
      if (channels == 3) {
        *p++ = BYTE(image.comps[2].At(x, y));
        *p++ = BYTE(image.comps[1].At(x, y));
        *p++ = BYTE(image.comps[0].At(x, y));
      } else {
        *p++ = BYTE(image.comps[0].At(x, y));
      }
    }
    if (file->Write(row.data(), 1, unsigned(rowBytes)) != rowBytes) return false;
  }
  return true;
}

}  // namespace jas
