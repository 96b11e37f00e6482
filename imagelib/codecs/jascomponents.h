#pragma once
// The component model shared by the JPEG-2000 family codec's formats: every
// format reads into planes of integer samples and writes from them, so that
// the conversion to and from pictures is one piece of code (jas.cpp).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/pxtypes.h"

class PxFile;

namespace jas {

enum class Format { Unknown, Jp2, Jpc, Pgx, Pnm, Ras };

// The format named by the first bytes of a stream.
Format Detect(const BYTE* head, size_t n);

enum class ColourSpace { Unspecified, Grey, Srgb, Sycc, Cmyk };

struct Component {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t dx = 1;  // sampling steps on the image grid
  uint32_t dy = 1;
  int precision = 8;  // bits
  bool sgnd = false;
  uint32_t maxval = 0;  // the sample of full intensity when not 2^precision - 1
  std::vector<int32_t> samples;  // width * height, top row first

  uint64_t Count() const { return uint64_t{width} * height; }
  int32_t At(uint32_t x, uint32_t y) const { return samples[size_t(y) * width + x]; }
};

struct Image {
  ColourSpace space = ColourSpace::Unspecified;
  std::vector<Component> comps;
};

// Receives the coding library's messages.
using MessageSink = std::function<void(const char*)>;

// One format's decoder: the header first (component sizes and precisions, no
// samples), then, after the caller has checked the sizes, the samples.
class Reader {
 public:
  virtual ~Reader() = default;
  virtual bool ReadHeader(Image& image) = 0;
  virtual bool ReadSamples(Image& image) = 0;
};

// Readers work from the stream's current position.
std::unique_ptr<Reader> MakeOpenJpegReader(PxFile* file, Format format, MessageSink sink);
std::unique_ptr<Reader> MakePnmReader(PxFile* file);
std::unique_ptr<Reader> MakePgxReader(PxFile* file);
std::unique_ptr<Reader> MakeRasReader(PxFile* file);

// Writers take 8-bit unsigned components: one grey or three red, green,
// blue. quality (1 to 100) sets the JPEG-2000 compression ratio 100 / quality.
bool WriteOpenJpeg(const Image& image, PxFile* file, Format format, float quality, MessageSink sink);
bool WritePnm(const Image& image, PxFile* file);
bool WritePgx(const Image& image, PxFile* file);
bool WriteRas(const Image& image, PxFile* file);

// Sequential reads over a stream with a look-ahead buffer; knows how many
// bytes the stream has left.
class ByteSource {
 public:
  explicit ByteSource(PxFile* file);
  int Get();   // the next byte, -1 at the end
  int Peek();  // the next byte without taking it
  size_t Read(BYTE* out, size_t n);
  uint64_t Left() const { return m_FileLeft + (m_End - m_Pos); }

 private:
  bool Fill();

  PxFile* m_File;
  std::vector<BYTE> m_Buffer;
  size_t m_Pos = 0;
  size_t m_End = 0;
  uint64_t m_FileLeft = 0;
};

// A decimal number of the header text formats; false without digits or
// above 2^31 - 1.
bool ReadDecimal(ByteSource& src, uint32_t& out);

// a * b, saturated at the largest value.
inline uint64_t MulSat(uint64_t a, uint64_t b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

}  // namespace jas
