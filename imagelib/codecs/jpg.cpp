#include "imagelib/codecs/jpg.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "imagelib/core/pxfile.h"

// Everything libjpeg may jump out of runs in DecodeWithLibrary and
// EncodeWithLibrary. Their frames hold only plain data; the library
// structures, the stream manager and every buffer with a destructor live in a
// session object of the calling frame, which cleans up however the call ends.

namespace {

constexpr size_t kStreamBufferSize = 4096;

// Working memory the library may use for one picture (its whole-image
// coefficient buffers): enough for the largest picture the size limit allows.
constexpr long kLibraryMemoryLimit = 3L * PXIMAGE_MAX_MEMORY;

struct PxJpgErrorManager {
  jpeg_error_mgr pub;  // first: libjpeg hands back a pointer to it
  jmp_buf jump;
  PxImage* image;      // receives the messages
};

PxJpgErrorManager* ErrorsOf(j_common_ptr cinfo) {
  return reinterpret_cast<PxJpgErrorManager*>(cinfo->err);
}

// The library's message goes into the picture's last-error text, then back to
// the jump point.
[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  PxJpgErrorManager* err = ErrorsOf(cinfo);
  err->image->SetLastError(text);
  std::longjmp(err->jump, 1);
}

// Warnings never reach the console; they feed the last-error text.
void OutputMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  ErrorsOf(cinfo)->image->SetLastError(text);
}

void InitErrors(PxJpgErrorManager& err, PxImage* image) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = OutputMessage;
  err.image = image;
}

// Clamps a resolution into the range of the picture's fields.
LONG DpiValue(double dpi) {
  if (!(dpi > 0)) return 0;
  if (dpi >= 2147483647.0) return 2147483647;
  return static_cast<LONG>(dpi);
}

// A resolution divided by the EXIF unit factor, truncated. The factor is a
// float (1/2.54 for centimetres), so a whole number of dots per inch comes
// out a hair below itself; within a millionth it counts as that number.
LONG ExifDpiValue(double dpi) {
  const double whole = std::round(dpi);
  if (std::fabs(dpi - whole) <= whole * 1e-6) dpi = whole;
  return DpiValue(dpi);
}

}  // namespace

// Binds libjpeg's source and destination to a PxFile through one 4096-byte buffer.
struct PxJpgStreamManager {
  jpeg_destination_mgr dest;
  jpeg_source_mgr src;
  PxFile* file;
  std::unique_ptr<JOCTET[]> buffer;
  bool startOfFile = false;

  explicit PxJpgStreamManager(PxFile* f)
      : dest{}, src{}, file(f), buffer(new (std::nothrow) JOCTET[kStreamBufferSize]) {
    dest.init_destination = InitDestination;
    dest.empty_output_buffer = EmptyOutputBuffer;
    dest.term_destination = TermDestination;
    src.init_source = InitSource;
    src.fill_input_buffer = FillInputBuffer;
    src.skip_input_data = SkipInputData;
    src.resync_to_restart = jpeg_resync_to_restart;
    src.term_source = TermSource;
    src.next_input_byte = nullptr;
    src.bytes_in_buffer = 0;
  }

  static PxJpgStreamManager* Of(j_compress_ptr c) {
    return static_cast<PxJpgStreamManager*>(c->client_data);
  }
  static PxJpgStreamManager* Of(j_decompress_ptr d) {
    return static_cast<PxJpgStreamManager*>(d->client_data);
  }

  static void InitDestination(j_compress_ptr cinfo) {
    PxJpgStreamManager* m = Of(cinfo);
    m->dest.next_output_byte = m->buffer.get();
    m->dest.free_in_buffer = kStreamBufferSize;
  }

  static boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    PxJpgStreamManager* m = Of(cinfo);
    if (m->file->Write(m->buffer.get(), 1, kStreamBufferSize) != kStreamBufferSize) {
      ERREXIT(cinfo, JERR_FILE_WRITE);
    }
    m->dest.next_output_byte = m->buffer.get();
    m->dest.free_in_buffer = kStreamBufferSize;
    return TRUE;
  }

  static void TermDestination(j_compress_ptr cinfo) {
    PxJpgStreamManager* m = Of(cinfo);
    const size_t count = kStreamBufferSize - m->dest.free_in_buffer;
    if (count > 0 && m->file->Write(m->buffer.get(), 1, static_cast<unsigned>(count)) != count) {
      ERREXIT(cinfo, JERR_FILE_WRITE);
    }
    m->file->Flush();
    if (m->file->Error()) ERREXIT(cinfo, JERR_FILE_WRITE);
  }

  static void InitSource(j_decompress_ptr cinfo) { Of(cinfo)->startOfFile = true; }

  static boolean FillInputBuffer(j_decompress_ptr cinfo) {
    PxJpgStreamManager* m = Of(cinfo);
    size_t n = m->file->Read(m->buffer.get(), 1, kStreamBufferSize);
    if (n == 0) {
      if (m->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
      WARNMS(cinfo, JWRN_JPEG_EOF);
      // A fake end of image lets the library finish what it has.
      m->buffer[0] = 0xFF;
      m->buffer[1] = JPEG_EOI;
      n = 2;
    }
    m->src.next_input_byte = m->buffer.get();
    m->src.bytes_in_buffer = n;
    m->startOfFile = false;
    return TRUE;
  }

  static void SkipInputData(j_decompress_ptr cinfo, long count) {
    PxJpgStreamManager* m = Of(cinfo);
    if (count <= 0) return;
    while (static_cast<size_t>(count) > m->src.bytes_in_buffer) {
      count -= static_cast<long>(m->src.bytes_in_buffer);
      FillInputBuffer(cinfo);
    }
    m->src.next_input_byte += count;
    m->src.bytes_in_buffer -= static_cast<size_t>(count);
  }

  static void TermSource(j_decompress_ptr) {}
};

struct PxImageJPG::DecodeSession {
  jpeg_decompress_struct cinfo{};
  PxJpgErrorManager err{};
  PxJpgStreamManager stream;

  DecodeSession(PxImage* image, PxFile* file) : stream(file) {
    InitErrors(err, image);
    cinfo.err = &err.pub;
  }
  // Safe whether or not the structure was ever created (its memory manager is then null).
  ~DecodeSession() { jpeg_destroy_decompress(&cinfo); }
};

struct PxImageJPG::EncodeSession {
  jpeg_compress_struct cinfo{};
  PxJpgErrorManager err{};
  PxJpgStreamManager stream;
  std::vector<BYTE> row;

  EncodeSession(PxImage* image, PxFile* file) : stream(file) {
    InitErrors(err, image);
    cinfo.err = &err.pub;
  }
  ~EncodeSession() { jpeg_destroy_compress(&cinfo); }
};

PxImageJPG::PxImageJPG() : PxImage(PX_TYPE_JPG) { std::memset(&m_ExifInfo, 0, sizeof m_ExifInfo); }

PxImageJPG::~PxImageJPG() = default;

bool PxImageJPG::ReadExifInfo(PxFile* hFile) {
  if (!hFile) return false;
  std::memset(&m_ExifInfo, 0, sizeof m_ExifInfo);
  m_ExifReader.reset(new (std::nothrow) PxExifReader(&m_ExifInfo));
  if (!m_ExifReader) return false;
  const long pos = hFile->Tell();
  m_ExifReader->ReadSections(hFile, PxExifReader::kReadExif);
  hFile->Seek(pos, SEEK_SET);
  return m_ExifInfo.isExif;
}

// ---------------------------------------------------------------- decoding

bool PxImageJPG::Decode(PxFile* hFile) {
  if (!hFile) {
    SetLastError("null file handler");
    return false;
  }
  // What the sections say only adds the resolution; the picture decodes without it.
  ReadExifInfo(hFile);

  DecodeSession s(this, hFile);
  if (!s.stream.buffer) {
    SetLastError("JPEG: can't allocate memory");
    return false;
  }
  return DecodeWithLibrary(s);
}

bool PxImageJPG::DecodeWithLibrary(DecodeSession& s) {
  jpeg_decompress_struct* const cinfo = &s.cinfo;
  if (setjmp(s.err.jump)) return false;  // the library's text is in the last error

  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = kLibraryMemoryLimit;
  cinfo->client_data = &s.stream;
  cinfo->src = &s.stream.src;
  jpeg_read_header(cinfo, TRUE);

  const DWORD options = GetCodecOption(PX_TYPE_JPG);
  if (options & PX_JPG_DECODE_GREY) cinfo->out_color_space = JCS_GRAYSCALE;
  if (options & PX_JPG_QUANTIZE) {
    cinfo->quantize_colors = TRUE;
    cinfo->desired_number_of_colors = GetJpegQuality();
  }
  if ((options & PX_JPG_DITHER) && m_DitherMode >= JDITHER_NONE && m_DitherMode <= JDITHER_FS) {
    cinfo->dither_mode = static_cast<J_DITHER_MODE>(m_DitherMode);
  }
  if (options & PX_JPG_ONE_PASS) cinfo->two_pass_quantize = FALSE;
  if (options & PX_JPG_NO_FANCY_UPSAMPLING) cinfo->do_fancy_upsampling = FALSE;
  // A denominator of 0 would double the size in this library: only real reductions.
  if (GetJpegScale() > 1) {
    cinfo->scale_num = 1;
    cinfo->scale_denom = GetJpegScale();
  }
  // Colour rows come out in the picture's own byte order, straight into its
  // rows. Quantised output keeps RGB: the colour map's rows are red, green, blue.
  if (cinfo->out_color_space == JCS_RGB && !cinfo->quantize_colors)
    cinfo->out_color_space = JCS_EXT_BGR;
  jpeg_calc_output_dimensions(cinfo);

  if (GetEscape() == -1) {
    m_Header.biWidth = static_cast<LONG>(cinfo->output_width);
    m_Header.biHeight = static_cast<LONG>(cinfo->output_height);
    m_Info.Type = PX_TYPE_JPG;
    return true;
  }

  // The picture first: its size limit is checked before the library sets up
  // its own (possibly whole-image) buffers.
  const JDIMENSION width = cinfo->output_width;
  const JDIMENSION height = cinfo->output_height;
  const int components = cinfo->output_components;
  if (!Create(width, height, 8 * static_cast<DWORD>(components), PX_TYPE_JPG)) return false;

  jpeg_start_decompress(cinfo);
  if (cinfo->output_width != width || cinfo->output_height != height ||
      cinfo->output_components != components) {
    SetLastError("JPEG: output size changed while starting");
    return false;
  }

  SetResolutionFromFile(*cinfo);

  if (cinfo->quantize_colors) {
    const int n = cinfo->actual_number_of_colors;
    JSAMPARRAY map = cinfo->colormap;
    if (cinfo->out_color_components == 4) {
      for (int i = 0; i < n && i < 256; ++i) {
        const unsigned k = map[3][i];
        SetPaletteColor(static_cast<BYTE>(i), static_cast<BYTE>(k * map[0][i] / 255),
                        static_cast<BYTE>(k * map[1][i] / 255), static_cast<BYTE>(k * map[2][i] / 255));
      }
    } else if (cinfo->out_color_components >= 3) {
      SetPalette(static_cast<DWORD>(n), map[0], map[1], map[2]);
    } else {
      SetPalette(static_cast<DWORD>(n), map[0], map[0], map[0]);
    }
    SetClrImportant(static_cast<DWORD>(n));  // the entries the library filled
  } else if (cinfo->out_color_space == JCS_GRAYSCALE) {
    SetGrayPalette();
  }

  const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(components);
  const size_t rowBytes = GetRowBytes();
  // Every output but inverted CMYK fits a picture row as it is; three
  // samples of any other colour space (an unknown one) still swap red and blue.
  const bool cmyk = components == 4 && !cinfo->quantize_colors;
  const bool swap = components == 3 && !cinfo->quantize_colors && cinfo->out_color_space != JCS_EXT_BGR;
  // More samples than a picture row holds (an unknown colour space of five
  // or more components) go through the library's buffer and are cut.
  const bool cut = !cmyk && stride > rowBytes;
  JSAMPARRAY buffer = nullptr;
  if (cmyk || cut) {
    buffer = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                         static_cast<JDIMENSION>(stride), 1);
  }
  // The rows one call may fill: the library's own output height, at most 4.
  constexpr int kMaxRowsPerCall = 4;
  const int rowsPerCall = std::clamp(cinfo->rec_outbuf_height, 1, kMaxRowsPerCall);
  JSAMPROW rows[kMaxRowsPerCall];

  while (cinfo->output_scanline < cinfo->output_height) {
    if (GetEscape()) return false;  // cancelled: no text
    const JDIMENSION line = cinfo->output_scanline;
    if (cmyk) {
      if (jpeg_read_scanlines(cinfo, buffer, 1) != 1) {
        SetLastError("JPEG: the library returned no row");
        return false;
      }
      // Samples as the library gives them (inverted CMYK): the product with k.
      const JSAMPLE* in = buffer[0];
      BYTE* out = GetBits(height - 1 - line);  // the first row is the top
      for (size_t x3 = 0, x4 = 0; x3 + 2 < rowBytes && x4 + 3 < stride; x3 += 3, x4 += 4) {
        const unsigned k = in[x4 + 3];
        out[x3] = static_cast<BYTE>(k * in[x4 + 2] / 255);
        out[x3 + 1] = static_cast<BYTE>(k * in[x4 + 1] / 255);
        out[x3 + 2] = static_cast<BYTE>(k * in[x4] / 255);
      }
      continue;
    }
    if (cut) {
      if (jpeg_read_scanlines(cinfo, buffer, 1) != 1) {
        SetLastError("JPEG: the library returned no row");
        return false;
      }
      std::memcpy(GetBits(height - 1 - line), buffer[0], rowBytes);
      continue;
    }
    const int n = static_cast<int>(std::min<JDIMENSION>(rowsPerCall, height - line));
    for (int i = 0; i < n; ++i) rows[i] = GetBits(height - 1 - line - static_cast<JDIMENSION>(i));
    const JDIMENSION got = jpeg_read_scanlines(cinfo, rows, static_cast<JDIMENSION>(n));
    if (got == 0) {
      SetLastError("JPEG: the library returned no row");
      return false;
    }
    if (swap) {
      for (JDIMENSION i = 0; i < got; ++i)
        for (size_t x = 0; x + 2 < stride; x += 3) std::swap(rows[i][x], rows[i][x + 2]);
    }
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

void PxImageJPG::SetResolutionFromFile(const jpeg_decompress_struct& cinfo) {
  const ExifInfo& e = m_ExifInfo;
  if (e.isExif && e.xResolution > 0 && e.yResolution > 0) {
    // No unit given means inches.
    const double unit = e.resolutionUnit > 0 ? e.resolutionUnit : 1.0;
    SetXDPI(ExifDpiValue(e.xResolution / unit));
    SetYDPI(ExifDpiValue(e.yResolution / unit));
    return;
  }
  const double xd = cinfo.X_density;
  const double yd = cinfo.Y_density;
  switch (cinfo.density_unit) {
    case 0:  // an aspect ratio only
      if (xd > 0 && yd > 0) SetYDPI(DpiValue(double(GetXDPI()) * yd / xd));
      break;
    case 2:  // dots per centimetre
      SetXDPI(DpiValue(std::floor(xd * 2.54 + 0.5)));
      SetYDPI(DpiValue(std::floor(yd * 2.54 + 0.5)));
      break;
    default:
      SetXDPI(DpiValue(xd));
      SetYDPI(DpiValue(yd));
      break;
  }
}

// ---------------------------------------------------------------- encoding

bool PxImageJPG::Encode(PxFile* hFile) {
  if (EncodeArgsInvalid(hFile)) return false;
  // Past this check a palette is the grey ramp.
  if (GetPalette() && !IsGrayScale()) {
    SetLastError("JPEG can save only RGB or GreyScale images");
    return false;
  }
  const long start = hFile->Tell();
  {
    EncodeSession s(this, hFile);
    if (!s.stream.buffer) {
      SetLastError("JPEG: can't allocate memory");
      return false;
    }
    try {
      s.row.resize(std::max<size_t>(GetRowBytes(), GetWidth()) + 8);
    } catch (const std::bad_alloc&) {
      SetLastError("JPEG: can't allocate memory");
      return false;
    }
    if (!EncodeWithLibrary(s)) return false;
  }

  // A picture decoded by this object takes its EXIF and comment sections along.
  if (m_ExifReader && m_ExifInfo.isExif) {
    m_ExifReader->KeepExifOnly();
    hFile->Seek(start, SEEK_SET);
    m_ExifReader->ReadSections(hFile, PxExifReader::kReadImage);
    hFile->Seek(start, SEEK_SET);
    m_ExifReader->WriteSections(hFile);
  }
  return true;
}

bool PxImageJPG::EncodeWithLibrary(EncodeSession& s) {
  jpeg_compress_struct* const cinfo = &s.cinfo;
  BYTE* const row = s.row.data();
  if (setjmp(s.err.jump)) return false;  // the library's text is in the last error

  jpeg_create_compress(cinfo);
  cinfo->client_data = &s.stream;
  cinfo->dest = &s.stream.dest;

  const DWORD width = GetWidth();
  const DWORD height = GetHeight();
  const DWORD bpp = GetBpp();
  const bool grey = GetPalette() != nullptr;
  cinfo->image_width = width;
  cinfo->image_height = height;
  cinfo->input_components = grey ? 1 : 3;
  cinfo->in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;

  jpeg_set_defaults(cinfo);
  const DWORD options = GetCodecOption(PX_TYPE_JPG);
  if (options & PX_JPG_ARITHMETIC) cinfo->arith_code = TRUE;
  if (options & PX_JPG_OPTIMIZE) cinfo->optimize_coding = TRUE;
  if (options & PX_JPG_GREY) jpeg_set_colorspace(cinfo, JCS_GRAYSCALE);
  if (options & PX_JPG_SMOOTHING) cinfo->smoothing_factor = m_Smoothing < 0 ? 0 : m_Smoothing > 100 ? 100 : m_Smoothing;
  jpeg_set_quality(cinfo, GetJpegQuality(), (options & PX_JPG_BASELINE) ? TRUE : FALSE);
  if (options & PX_JPG_PROGRESSIVE) jpeg_simple_progression(cinfo);

  // Sampling factors concern the colour components only.
  if (cinfo->num_components >= 3) {
    int h0 = 2, v0 = 2;
    if (options & PX_JPG_SUBSAMPLE_H) v0 = 1;
    if (options & PX_JPG_NO_SUBSAMPLING) h0 = v0 = 1;
    cinfo->comp_info[0].h_samp_factor = h0;
    cinfo->comp_info[0].v_samp_factor = v0;
    for (int c = 1; c < 3; ++c) {
      cinfo->comp_info[c].h_samp_factor = 1;
      cinfo->comp_info[c].v_samp_factor = 1;
    }
  }

  cinfo->density_unit = 1;
  cinfo->X_density = static_cast<UINT16>(GetXDPI());
  cinfo->Y_density = static_cast<UINT16>(GetYDPI());

  jpeg_start_compress(cinfo, TRUE);
  const size_t rowBytes = GetRowBytes();
  JSAMPROW rows[1] = {row};
  while (cinfo->next_scanline < cinfo->image_height) {
    const BYTE* src = GetBits(height - 1 - cinfo->next_scanline);  // the top row first
    if (grey && bpp < 8) {
      // One sample per pixel: the index, which is the grey level of an identity ramp.
      const DWORD perByte = 8 / bpp;
      const BYTE mask = static_cast<BYTE>((1u << bpp) - 1);
      for (DWORD x = 0; x < width; ++x) {
        const unsigned shift = (perByte - 1 - x % perByte) * bpp;
        row[x] = static_cast<BYTE>((src[x / perByte] >> shift) & mask);
      }
    } else {
      std::memcpy(row, src, rowBytes);
      if (!grey) SwapRedBlueInRow(row, static_cast<int>(3 * width));
    }
    jpeg_write_scanlines(cinfo, rows, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}
