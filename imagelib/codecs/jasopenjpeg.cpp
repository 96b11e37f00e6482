// JP2 files and JPEG-2000 code streams through OpenJPEG 2.5, bound to a
// PxFile. Offsets that OpenJPEG asks for count from the position where the
// operation started, so that a picture may sit inside another stream.

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imagelib/codecs/jascomponents.h"
#include "imagelib/core/pxfile.h"

namespace jas {
namespace {

// The stream operations OpenJPEG calls, with the file as their object.
class PxJasStream {
 public:
  PxJasStream(PxFile* file, bool input) : m_File(file), m_Start(file->Tell()) {
    m_Stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE);
    if (!m_Stream) return;
    // OpenJPEG lets go of its object when the stream is destroyed: that is the close.
    opj_stream_set_user_data(m_Stream, this, [](void* data) { Close(data); });
    opj_stream_set_read_function(m_Stream, Read);
    opj_stream_set_write_function(m_Stream, Write);
    opj_stream_set_skip_function(m_Stream, Skip);
    opj_stream_set_seek_function(m_Stream, Seek);
    if (input) {
      const long size = file->Size();
      opj_stream_set_user_data_length(m_Stream, (m_Start >= 0 && size > m_Start) ? OPJ_UINT64(size - m_Start) : 0);
    }
  }
  ~PxJasStream() {
    if (m_Stream) opj_stream_destroy(m_Stream);
  }
  PxJasStream(const PxJasStream&) = delete;
  PxJasStream& operator=(const PxJasStream&) = delete;

  opj_stream_t* Get() const { return m_Stream; }

 private:
  static PxJasStream& Of(void* data) { return *static_cast<PxJasStream*>(data); }

  static OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T n, void* data) {
    const unsigned want = unsigned(std::min<OPJ_SIZE_T>(n, 0x7FFFFFFF));
    const unsigned got = Of(data).m_File->Read(buffer, 1, want);
    return got ? got : OPJ_SIZE_T(-1);
  }

  static OPJ_SIZE_T Write(void* buffer, OPJ_SIZE_T n, void* data) {
    if (n > 0x7FFFFFFF) return OPJ_SIZE_T(-1);
    const unsigned put = Of(data).m_File->Write(buffer, 1, unsigned(n));
    return put == n ? n : OPJ_SIZE_T(-1);
  }

  static OPJ_OFF_T Skip(OPJ_OFF_T n, void* data) {
    PxJasStream& s = Of(data);
    const long here = s.m_File->Tell();
    if (here < 0 || !s.m_File->Seek(long(here + n), SEEK_SET)) return -1;
    return n;
  }

  static OPJ_BOOL Seek(OPJ_OFF_T offset, void* data) {
    PxJasStream& s = Of(data);
    return s.m_File->Seek(long(s.m_Start + offset), SEEK_SET) ? OPJ_TRUE : OPJ_FALSE;
  }

  // The file belongs to the caller and stays open; nothing looks at the result.
  static int Close(void*) { return 1; }

  PxFile* m_File;
  long m_Start;
  opj_stream_t* m_Stream = nullptr;
};

struct CodecDeleter {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct ImageDeleter {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using OpjImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

// Errors and warnings go to the sink without their line ends; notes are
// dropped. Nothing here may throw: OpenJPEG is C.
void Forward(const char* msg, void* data) {
  if (!data || !msg) return;
  char text[256];
  size_t n = 0;
  while (n + 1 < sizeof text && msg[n]) {
    text[n] = msg[n];
    ++n;
  }
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
  text[n] = 0;
  const MessageSink& sink = *static_cast<MessageSink*>(data);
  sink(text);
}
void Ignore(const char*, void*) {}

void Quieten(opj_codec_t* codec, MessageSink* sink) {
  opj_set_error_handler(codec, *sink ? Forward : Ignore, sink);
  opj_set_warning_handler(codec, *sink ? Forward : Ignore, sink);
  opj_set_info_handler(codec, Ignore, nullptr);
}

uint32_t CeilDiv(uint32_t a, uint32_t b) { return uint32_t((uint64_t{a} + b - 1) / b); }

ColourSpace SpaceOf(const opj_image_t& img) {
  switch (img.color_space) {
    case OPJ_CLRSPC_SRGB: return ColourSpace::Srgb;
    case OPJ_CLRSPC_GRAY: return ColourSpace::Grey;
    case OPJ_CLRSPC_SYCC: return ColourSpace::Sycc;
    case OPJ_CLRSPC_CMYK: return ColourSpace::Cmyk;
    default: break;
  }
  // A bare code stream names no space: subsampled chroma means luma and chroma.
  if (img.numcomps >= 3 && img.comps[0].dx == 1 && img.comps[0].dy == 1 &&
      (img.comps[1].dx > 1 || img.comps[1].dy > 1 || img.comps[2].dx > 1 || img.comps[2].dy > 1)) {
    return ColourSpace::Sycc;
  }
  return ColourSpace::Unspecified;
}

class OpenJpegReader : public Reader {
 public:
  OpenJpegReader(PxFile* file, Format format, MessageSink sink)
      : m_Stream(file, true), m_Format(format), m_Sink(std::move(sink)) {}

  bool ReadHeader(Image& image) override {
    if (!m_Stream.Get()) return false;
    m_Codec.reset(opj_create_decompress(m_Format == Format::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!m_Codec) return false;
    Quieten(m_Codec.get(), &m_Sink);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(m_Codec.get(), &params)) return false;
    opj_image_t* raw = nullptr;
    const bool ok = opj_read_header(m_Stream.Get(), m_Codec.get(), &raw);
    m_Image.reset(raw);
    if (!ok || !raw || raw->numcomps == 0 || raw->x1 <= raw->x0 || raw->y1 <= raw->y0) return false;

    image.space = SpaceOf(*raw);
    image.comps.assign(raw->numcomps, Component{});
    for (OPJ_UINT32 i = 0; i < raw->numcomps; ++i) {
      const opj_image_comp_t& s = raw->comps[i];
      if (s.dx == 0 || s.dy == 0) return false;
      Component& c = image.comps[i];
      c.dx = s.dx;
      c.dy = s.dy;
      c.width = CeilDiv(raw->x1, s.dx) - CeilDiv(raw->x0, s.dx);
      c.height = CeilDiv(raw->y1, s.dy) - CeilDiv(raw->y0, s.dy);
      c.precision = int(s.prec);
      c.sgnd = s.sgnd != 0;
    }
    return true;
  }

  bool ReadSamples(Image& image) override {
    if (!opj_decode(m_Codec.get(), m_Stream.Get(), m_Image.get()) ||
        !opj_end_decompress(m_Codec.get(), m_Stream.Get())) {
      return false;
    }
    // The file's palette and channel definitions may have changed the components.
    const opj_image_t& img = *m_Image;
    if (img.numcomps == 0) return false;
    image.space = SpaceOf(img);
    image.comps.assign(img.numcomps, Component{});
    for (OPJ_UINT32 i = 0; i < img.numcomps; ++i) {
      const opj_image_comp_t& s = img.comps[i];
      if (!s.data || s.w == 0 || s.h == 0 || s.prec == 0 || s.prec > 31) return false;
      Component& c = image.comps[i];
      c.width = s.w;
      c.height = s.h;
      c.dx = std::max<OPJ_UINT32>(s.dx, 1);
      c.dy = std::max<OPJ_UINT32>(s.dy, 1);
      c.precision = int(s.prec);
      c.sgnd = s.sgnd != 0;
      c.samples.assign(s.data, s.data + c.Count());
      // Each plane is copied; OpenJPEG's goes at once.
      opj_image_data_free(m_Image->comps[i].data);
      m_Image->comps[i].data = nullptr;
    }
    return true;
  }

 private:
  PxJasStream m_Stream;
  Format m_Format;
  MessageSink m_Sink;
  CodecPtr m_Codec;
  OpjImagePtr m_Image;
};

}  // namespace

std::unique_ptr<Reader> MakeOpenJpegReader(PxFile* file, Format format, MessageSink sink) {
  return std::make_unique<OpenJpegReader>(file, format, std::move(sink));
}

bool WriteOpenJpeg(const Image& image, PxFile* file, Format format, float quality, MessageSink sink) {
  const size_t n = image.comps.size();
  if (n != 1 && n != 3) return false;
  const uint32_t w = image.comps[0].width;
  const uint32_t h = image.comps[0].height;

  opj_image_cmptparm_t parts[3];
  std::memset(parts, 0, sizeof parts);
  for (size_t i = 0; i < n; ++i) {
    parts[i].dx = parts[i].dy = 1;
    parts[i].w = w;
    parts[i].h = h;
    parts[i].prec = 8;
    parts[i].sgnd = 0;
  }
  OpjImagePtr img(opj_image_create(OPJ_UINT32(n), parts, n == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY));
  if (!img) return false;
  img->x0 = img->y0 = 0;
  img->x1 = w;
  img->y1 = h;
  for (size_t i = 0; i < n; ++i) std::copy(image.comps[i].samples.begin(), image.comps[i].samples.end(), img->comps[i].data);

  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.tcp_numlayers = 1;
  params.cp_disto_alloc = 1;
  if (quality >= 100.0f) {
    params.tcp_rates[0] = 0;  // lossless: the reversible transform, no truncation
    params.irreversible = 0;
  } else {
    params.tcp_rates[0] = 100.0f / std::max(quality, 1.0f);
    params.irreversible = 1;
  }
  // Every resolution level needs at least one pixel in each direction.
  const uint32_t side = std::min(w, h);
  int levels = 1;
  while (levels < params.numresolution && (side >> levels) > 0) ++levels;
  params.numresolution = levels;
  params.tcp_mct = n == 3 ? 1 : 0;

  CodecPtr codec(opj_create_compress(format == Format::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!codec) return false;
  Quieten(codec.get(), &sink);
  if (!opj_setup_encoder(codec.get(), &params, img.get())) return false;
  PxJasStream stream(file, false);
  if (!stream.Get()) return false;
  return opj_start_compress(codec.get(), img.get(), stream.Get()) && opj_encode(codec.get(), stream.Get()) &&
         opj_end_compress(codec.get(), stream.Get());
}

}  // namespace jas
