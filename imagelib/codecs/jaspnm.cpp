// PNM (P1 to P6): bitmaps, grey maps and pixel maps, plain or raw, with a
// maxval up to 65535.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "imagelib/codecs/jascomponents.h"
#include "imagelib/core/pxfile.h"

namespace jas {
namespace {

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int BitLength(uint32_t v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

class PnmReader : public Reader {
 public:
  explicit PnmReader(PxFile* file) : m_Src(file) {}

  bool ReadHeader(Image& image) override {
    if (m_Src.Get() != 'P') return false;
    const int k = m_Src.Get();
    if (k < '1' || k > '6') return false;
    m_Kind = k - '0';
    if (!Number(m_Width) || !Number(m_Height)) return false;
    m_Maxval = 1;
    if (m_Kind != 1 && m_Kind != 4 && !Number(m_Maxval)) return false;
    if (m_Width == 0 || m_Height == 0 || m_Maxval == 0 || m_Maxval > 65535) return false;
    // Raw samples start after exactly one whitespace byte.
    if (Raw() && !IsSpace(m_Src.Get())) return false;

    const bool bitmap = m_Kind == 1 || m_Kind == 4;
    const int channels = (m_Kind == 3 || m_Kind == 6) ? 3 : 1;
    image.space = channels == 3 ? ColourSpace::Srgb : ColourSpace::Grey;
    image.comps.assign(channels, Component{});
    for (Component& c : image.comps) {
      c.width = m_Width;
      c.height = m_Height;
      c.precision = bitmap ? 1 : BitLength(m_Maxval);
      if (!bitmap && m_Maxval != (1u << c.precision) - 1) c.maxval = m_Maxval;
    }
    return true;
  }

  bool ReadSamples(Image& image) override {
    const int channels = int(image.comps.size());
    const uint64_t pixels = uint64_t{m_Width} * m_Height;
    const uint64_t samples = MulSat(pixels, channels);
    // What the samples take at the least, against what the stream holds.
    uint64_t need;
    switch (m_Kind) {
      case 4: need = MulSat((uint64_t{m_Width} + 7) / 8, m_Height); break;
      case 5:
      case 6: need = MulSat(samples, m_Maxval > 255 ? 2 : 1); break;
      case 1: need = samples; break;
      default: need = MulSat(samples, 2) - 1; break;  // a digit and a separator each
    }
    if (need > m_Src.Left()) return false;

    for (Component& c : image.comps) c.samples.resize(size_t(pixels));
    auto scale = [&](uint32_t v) { return int32_t(std::min(v, m_Maxval)); };

    switch (m_Kind) {
      case 1: {
        int32_t* out = image.comps[0].samples.data();
        for (uint64_t i = 0; i < pixels; ++i) {
          const int b = NextBit();
          if (b < 0) return false;
          out[i] = b ? 0 : 1;  // 1 is black in the file, white here
        }
        return true;
      }
      case 4: {
        const size_t rowBytes = (size_t(m_Width) + 7) / 8;
        std::vector<BYTE> row(rowBytes);
        int32_t* out = image.comps[0].samples.data();
        for (uint32_t y = 0; y < m_Height; ++y) {
          if (m_Src.Read(row.data(), rowBytes) != rowBytes) return false;
          for (uint32_t x = 0; x < m_Width; ++x) *out++ = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 1;
        }
        return true;
      }
      case 2:
      case 3:
        for (uint64_t i = 0; i < pixels; ++i) {
          for (int ch = 0; ch < channels; ++ch) {
            uint32_t v;
            if (!Number(v)) return false;
            image.comps[ch].samples[i] = scale(v);
          }
        }
        return true;
      default: {
        const int bytes = m_Maxval > 255 ? 2 : 1;
        const size_t rowBytes = size_t(m_Width) * channels * bytes;
        std::vector<BYTE> row(rowBytes);
        size_t i = 0;
        for (uint32_t y = 0; y < m_Height; ++y) {
          if (m_Src.Read(row.data(), rowBytes) != rowBytes) return false;
          const BYTE* p = row.data();
          for (uint32_t x = 0; x < m_Width; ++x, ++i) {
            for (int ch = 0; ch < channels; ++ch) {
              uint32_t v = *p++;
              if (bytes == 2) v = (v << 8) | *p++;
              image.comps[ch].samples[i] = scale(v);
            }
          }
        }
        return true;
      }
    }
  }

 private:
  bool Raw() const { return m_Kind >= 4; }

  // Skips whitespace and comments (from '#' to the end of the line).
  void SkipSpace() {
    for (;;) {
      const int c = m_Src.Peek();
      if (c == '#') {
        int d;
        do d = m_Src.Get();
        while (d >= 0 && d != '\n' && d != '\r');
      } else if (IsSpace(c)) {
        m_Src.Get();
      } else {
        return;
      }
    }
  }

  // A decimal number; false without digits or above 2^31 - 1.
  bool Number(uint32_t& out) {
    SkipSpace();
    return ReadDecimal(m_Src, out);
  }

  // One digit of a plain bitmap: separators between them are optional.
  int NextBit() {
    SkipSpace();
    const int c = m_Src.Get();
    if (c == '0') return 0;
    if (c == '1') return 1;
    return -1;
  }

  ByteSource m_Src;
  int m_Kind = 0;
  uint32_t m_Width = 0;
  uint32_t m_Height = 0;
  uint32_t m_Maxval = 0;
};

}  // namespace

std::unique_ptr<Reader> MakePnmReader(PxFile* file) { return std::make_unique<PnmReader>(file); }

bool WritePnm(const Image& image, PxFile* file) {
  const size_t channels = image.comps.size();
  if (channels != 1 && channels != 3) return false;
  const uint32_t w = image.comps[0].width;
  const uint32_t h = image.comps[0].height;
  char head[64];
  const int n = std::snprintf(head, sizeof head, "P%c\n%u %u\n255\n", channels == 3 ? '6' : '5', w, h);
  if (file->Write(head, 1, unsigned(n)) != unsigned(n)) return false;
  std::vector<BYTE> row(size_t(w) * channels);
  for (uint32_t y = 0; y < h; ++y) {
    BYTE* p = row.data();
    for (uint32_t x = 0; x < w; ++x)
      for (size_t c = 0; c < channels; ++c) *p++ = BYTE(image.comps[c].At(x, y));
    if (file->Write(row.data(), 1, unsigned(row.size())) != row.size()) return false;
  }
  return true;
}

}  // namespace jas
