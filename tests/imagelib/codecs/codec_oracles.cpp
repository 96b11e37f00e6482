#include "codec_oracles.h"

#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "support/checksum.h"

namespace oracle {

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// ------------------------------------------------------------------- PNG

namespace {

struct MemoryReader {
  const std::vector<uint8_t>* bytes;
  size_t pos = 0;
};

void ReadFromMemory(png_structp png, png_bytep data, size_t n) {
  auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (r->pos + n > r->bytes->size()) png_error(png, "short");
  std::memcpy(data, r->bytes->data() + r->pos, n);
  r->pos += n;
}

void WriteToMemory(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

void Quiet(png_structp, png_const_charp) {}

[[noreturn]] void Jump(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Only plain data between the jump point and the library calls.
bool ReadInfoInto(png_structp png, png_infop info, MemoryReader* reader, PngInfo* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reader, ReadFromMemory);
  png_read_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  out->bitDepth = png_get_bit_depth(png, info);
  out->colorType = png_get_color_type(png, info);
  out->interlace = png_get_interlace_type(png, info);
  png_uint_32 x, y;
  int unit;
  if (png_get_pHYs(png, info, &x, &y, &unit)) {
    out->hasPhys = true;
    out->physX = x;
    out->physY = y;
    out->physUnit = unit;
  }
  png_colorp plte;
  int n;
  if (png_get_PLTE(png, info, &plte, &n)) out->plte.assign(plte, plte + n);
  png_bytep alpha;
  png_color_16p colour;
  if (png_get_tRNS(png, info, &alpha, &n, &colour)) {
    out->hasTrns = true;
    if (out->colorType == PNG_COLOR_TYPE_PALETTE) out->trnsAlpha.assign(alpha, alpha + n);
    else out->trnsColor = *colour;
  }
  png_color_16p bkgd;
  if (png_get_bKGD(png, info, &bkgd)) {
    out->hasBkgd = true;
    out->bkgd = *bkgd;
  }
  return true;
}

bool WriteInto(png_structp png, png_infop info, const PngSpec* spec, std::vector<uint8_t>* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, WriteToMemory, nullptr);
  png_set_IHDR(png, info, spec->width, spec->height, spec->bitDepth, spec->colorType,
               spec->interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!spec->plte.empty()) {
    png_set_PLTE(png, info, const_cast<png_colorp>(spec->plte.data()), int(spec->plte.size()));
  }
  if (!spec->trnsAlpha.empty()) {
    png_set_tRNS(png, info, const_cast<png_bytep>(spec->trnsAlpha.data()), int(spec->trnsAlpha.size()),
                 nullptr);
  }
  if (spec->trnsColor) {
    png_color_16 c = *spec->trnsColor;
    png_set_tRNS(png, info, nullptr, 1, &c);
  }
  if (spec->physX) png_set_pHYs(png, info, *spec->physX, *spec->physY, spec->physUnit);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  for (int p = 0; p < passes; ++p)
    for (uint32_t y = 0; y < spec->height; ++y)
      png_write_row(png, const_cast<png_bytep>(spec->rows[y].data()));
  png_write_end(png, info);
  return true;
}

bool ReadRgbaInto(png_structp png, png_infop info, MemoryReader* reader, Rgba* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reader, ReadFromMemory);
  png_read_info(png, info);
  // libpng's own transforms: 8-bit samples (high byte kept), palette and grey
  // to RGB, transparency to alpha, opaque alpha where the file has none.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  out->pixels.assign(size_t(out->width) * out->height * 4, 0);
  for (int pass = png_set_interlace_handling(png); pass > 0; --pass)
    for (uint32_t y = 0; y < out->height; ++y) png_read_row(png, out->pixels.data() + size_t(y) * out->width * 4, nullptr);
  png_read_end(png, nullptr);
  return true;
}

template <class Out>
bool ReadWith(bool (*step)(png_structp, png_infop, MemoryReader*, Out*), const std::vector<uint8_t>& bytes,
              Out& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Jump, Quiet);
  png_infop info = png_create_info_struct(png);
  MemoryReader reader{&bytes};
  const bool ok = step(png, info, &reader, &out);
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

}  // namespace

bool ReadPngRgba(const std::vector<uint8_t>& bytes, Rgba& out) { return ReadWith(ReadRgbaInto, bytes, out); }

bool ReadPngInfo(const std::vector<uint8_t>& bytes, PngInfo& out) { return ReadWith(ReadInfoInto, bytes, out); }

std::vector<uint8_t> WritePng(const PngSpec& spec) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Jump, Quiet);
  png_infop info = png_create_info_struct(png);
  const bool ok = WriteInto(png, info, &spec, &out);
  png_destroy_write_struct(&png, &info);
  if (!ok) out.clear();
  return out;
}

// ------------------------------------------------------------------ JPEG

namespace {

struct JpegErrors {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

[[noreturn]] void JpegJump(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1); }
void JpegQuiet(j_common_ptr) {}

bool ReadJpegInto(jpeg_decompress_struct* c, const std::vector<uint8_t>* bytes, JpegStream* out,
                  bool headerOnly) {
  if (setjmp(reinterpret_cast<JpegErrors*>(c->err)->jump)) return false;
  jpeg_create_decompress(c);
  jpeg_mem_src(c, bytes->data(), static_cast<unsigned long>(bytes->size()));
  jpeg_read_header(c, TRUE);
  out->width = c->image_width;
  out->height = c->image_height;
  out->numComponents = c->num_components;
  out->colorSpace = c->jpeg_color_space;
  out->densityUnit = c->density_unit;
  out->xDensity = c->X_density;
  out->yDensity = c->Y_density;
  out->sawJfif = c->saw_JFIF_marker;
  out->progressive = c->progressive_mode;
  out->arithmetic = c->arith_code;
  for (int i = 0; i < c->num_components && i < 4; ++i) {
    out->hSamp[i] = c->comp_info[i].h_samp_factor;
    out->vSamp[i] = c->comp_info[i].v_samp_factor;
  }
  if (c->quant_tbl_ptrs[0]) {
    out->quant0.assign(c->quant_tbl_ptrs[0]->quantval, c->quant_tbl_ptrs[0]->quantval + DCTSIZE2);
  }
  if (headerOnly) return true;
  jpeg_start_decompress(c);
  out->outComponents = c->output_components;
  const size_t stride = size_t(c->output_width) * c->output_components;
  out->samples.resize(stride * c->output_height);
  while (c->output_scanline < c->output_height) {
    JSAMPROW row = out->samples.data() + stride * c->output_scanline;
    jpeg_read_scanlines(c, &row, 1);
  }
  jpeg_finish_decompress(c);
  return true;
}

}  // namespace

bool ReadJpeg(const std::vector<uint8_t>& bytes, JpegStream& out, bool headerOnly) {
  jpeg_decompress_struct c{};
  JpegErrors err{};
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegJump;
  err.pub.output_message = JpegQuiet;
  const bool ok = ReadJpegInto(&c, &bytes, &out, headerOnly);
  jpeg_destroy_decompress(&c);
  return ok;
}

std::vector<uint16_t> LuminanceTableFor(int quality, bool forceBaseline) {
  jpeg_compress_struct c{};
  JpegErrors err{};
  c.err = jpeg_std_error(&err.pub);
  jpeg_create_compress(&c);
  c.in_color_space = JCS_RGB;
  c.input_components = 3;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, forceBaseline ? TRUE : FALSE);
  std::vector<uint16_t> t(c.quant_tbl_ptrs[0]->quantval, c.quant_tbl_ptrs[0]->quantval + DCTSIZE2);
  jpeg_destroy_compress(&c);
  return t;
}

// ----------------------------------------------------------- our pictures

std::vector<uint8_t> EncodeToBytes(PxImage& img, DWORD type) {
  BYTE* buffer = nullptr;
  int32_t size = 0;
  if (!img.Encode(buffer, size, type)) return {};
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

std::vector<uint8_t> EncodeToBytes(PxImage&& img, DWORD type) { return EncodeToBytes(img, type); }

std::string TestName(const std::string& text) {
  std::string n = text.substr(text.find_last_of('/') + 1);
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

bool DecodeBytes(const std::vector<uint8_t>& bytes, PxImage& img, DWORD type) {
  return img.Decode(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()), type);
}

bool DecodeBytesFromFile(const std::vector<uint8_t>& bytes, PxImage& img, DWORD type) {
  FILE* fp = std::tmpfile();
  if (!fp) {
    ADD_FAILURE() << "no temporary file";
    return false;
  }
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size() && std::fseek(fp, 0, SEEK_SET) == 0;
  EXPECT_TRUE(written) << "temporary file not written";
  const bool ok = written && img.Decode(fp, type);
  std::fclose(fp);
  return ok;
}

namespace {

std::string Digest(const PxImage& img) {
  testsupport::Checksum c;
  c.Int(img.GetWidth());
  c.Int(img.GetHeight());
  c.Int(img.GetBpp());
  c.Int(img.GetNumColors());
  for (DWORD i = 0; i < img.GetNumColors(); ++i) {
    const RGBQUAD q = img.GetPaletteColor(BYTE(i));
    c.Bytes(&q, sizeof q);
  }
  const bool palette = img.GetBpp() <= 8;
  for (LONG y = 0; y < LONG(img.GetHeight()); ++y)
    for (LONG x = 0; x < LONG(img.GetWidth()); ++x) {
      if (palette) c.Int(img.GetPixelIndex(x, y));
      const RGBQUAD q = img.GetPixelColor(x, y, false);
      c.Bytes(&q, 3);
      c.Int(img.AlphaIsValid() ? img.AlphaGetPixel(x, y) : 255);
    }
  c.Int(img.GetTransparentIndex());
  const RGBQUAD t = img.GetTransparentColor();
  c.Bytes(&t, sizeof t);
  c.Int(img.GetNumFrames());
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(c.Value()));
  return text;
}

}  // namespace

std::string DecodeDigest(const std::vector<uint8_t>& bytes, DWORD type) {
  PxImage fromMemory, fromFile;
  const std::string memory = DecodeBytes(bytes, fromMemory, type) ? Digest(fromMemory) : "refused";
  const std::string file = DecodeBytesFromFile(bytes, fromFile, type) ? Digest(fromFile) : "refused";
  return memory == file ? memory : "memory " + memory + ", file " + file;
}

}  // namespace oracle
