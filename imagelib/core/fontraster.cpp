// PxFontRaster: font matching through fontconfig, glyphs through FreeType.

#include "imagelib/core/fontraster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

// Em height for a description of height 0, in pixels.
constexpr double kDefaultEm = 16.0;
// Largest em size accepted, in pixels.
constexpr double kMaxEm = 8192.0;

struct Match {
  std::string file;
  int index = 0;
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
};

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

bool InitFontconfig() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = FcInit() == FcTrue; });
  return ready;
}

// The scalable font fontconfig picks for a family (empty: the default sans
// font), an OpenType weight and a slant.
bool MatchFont(const std::string& family, LONG weight, bool italic, Match& m) {
  if (!InitFontconfig()) return false;
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return false;
  const std::string name = family.empty() ? std::string("sans-serif") : family;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return false;
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr found(FcFontMatch(nullptr, pattern.get(), &result));
  if (!found) return false;
  FcChar8* file = nullptr;
  if (FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return false;
  m.file = reinterpret_cast<const char*>(file);
  if (FcPatternGetInteger(found.get(), FC_INDEX, 0, &m.index) != FcResultMatch) m.index = 0;
  if (FcPatternGetInteger(found.get(), FC_WEIGHT, 0, &m.weight) != FcResultMatch)
    m.weight = FC_WEIGHT_REGULAR;
  if (FcPatternGetInteger(found.get(), FC_SLANT, 0, &m.slant) != FcResultMatch)
    m.slant = FC_SLANT_ROMAN;
  return true;
}

LONG CeilPixels(FT_Pos v) { return LONG((v + 63) >> 6); }

// Code page of a font character set, for texts that are not UTF-8.
const char* CodePage(BYTE charset) {
  switch (charset) {
    case 238: return "CP1250";
    case 204: return "CP1251";
    case 161: return "CP1253";
    case 162: return "CP1254";
    case 177: return "CP1255";
    case 178: return "CP1256";
    case 186: return "CP1257";
    case 163: return "CP1258";
    case 222: return "CP874";
    case 128: return "CP932";
    case 134: return "GBK";
    case 129: return "CP949";
    case 136: return "BIG5";
    default: return "CP1252";
  }
}

// Decodes UTF-8; false at the first malformed sequence.
bool DecodeUtf8(const unsigned char* s, size_t n, std::u32string& out) {
  out.clear();
  for (size_t i = 0; i < n;) {
    const unsigned char b = s[i];
    size_t extra;
    char32_t c;
    if (b < 0x80) {
      extra = 0, c = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, c = b & 0x07;
    } else {
      return false;
    }
    if (n - i - 1 < extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point.
    if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
      return false;
    out.push_back(c);
    i += extra + 1;
  }
  return true;
}

// Decodes a text in a code page; bytes it cannot map become '?'.
std::u32string DecodeCodePage(const char* s, size_t n, BYTE charset) {
  std::u32string out;
  iconv_t cd = iconv_open("UTF-32LE", CodePage(charset));
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    for (size_t i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(s[i]));
    return out;
  }
  std::vector<char> buffer(4 * n + 16);
  char* in = const_cast<char*>(s);
  size_t inLeft = n;
  while (inLeft > 0) {
    char* dst = buffer.data();
    size_t dstLeft = buffer.size();
    const size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    const size_t produced = buffer.size() - dstLeft;
    for (size_t i = 0; i + 3 < produced; i += 4) {
      const auto* b = reinterpret_cast<const unsigned char*>(buffer.data() + i);
      out.push_back(char32_t(b[0]) | char32_t(b[1]) << 8 | char32_t(b[2]) << 16 |
                    char32_t(b[3]) << 24);
    }
    if (r == size_t(-1) && errno != E2BIG) {
      out.push_back(U'?');  // unmappable or cut-off byte
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

struct PxFontRaster::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool smooth = true;
  bool embolden = false;
  bool oblique = false;
  bool underline = false;
  bool strikeOut = false;
  LONG ascent = 0;
  LONG descent = 0;
  LONG underlineTop = 0;  // rows below the baseline
  LONG underlineRows = 1;
  LONG strikeTop = 0;     // rows above the baseline
  LONG strikeRows = 1;

  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  // Loads (and with render, draws) one character into the glyph slot.
  bool Load(char32_t c, bool render) {
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(c));
    const FT_Int32 target = smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | target)) return false;
    if (oblique) FT_GlyphSlot_Oblique(face->glyph);
    if (embolden) FT_GlyphSlot_Embolden(face->glyph);
    if (render && face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(face->glyph, smooth ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO))
      return false;
    return true;
  }
};

PxFontRaster::PxFontRaster() = default;
PxFontRaster::~PxFontRaster() = default;

bool PxFontRaster::Open(const LOGFONTA& font, bool smooth) {
  m_Face.reset();
  auto f = std::make_unique<Face>();
  if (FT_Init_FreeType(&f->library)) {
    m_Error = "the font engine cannot start";
    return false;
  }
  const std::string name(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
  const LONG weight = font.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(font.lfWeight, 1000);
  const bool italic = font.lfItalic != 0;
  Match m;
  // The named family first, then the default sans font.
  for (const std::string& family : {name, std::string()}) {
    if (!MatchFont(family, weight, italic, m)) continue;
    if (FT_New_Face(f->library, m.file.c_str(), m.index, &f->face) == 0) {
      if (FT_IS_SCALABLE(f->face)) break;
      FT_Done_Face(f->face);
    }
    f->face = nullptr;
  }
  if (!f->face) {
    m_Error = "no font found for \"" + name + "\"";
    return false;
  }
  FT_Face face = f->face;

  // Cell metrics as the font's Windows metrics give them, else its own.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const bool winMetrics = os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0;
  const double cellAscent = winMetrics ? os2->usWinAscent : double(face->ascender);
  const double cellDescent = winMetrics ? os2->usWinDescent : -double(face->descender);
  const double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048.0;
  double em = kDefaultEm;
  if (font.lfHeight < 0) {
    em = -double(font.lfHeight);
  } else if (font.lfHeight > 0) {
    const double cell = cellAscent + cellDescent;
    em = cell > 0 ? font.lfHeight * upem / cell : font.lfHeight;
  }
  double emX = em;
  if (font.lfWidth != 0 && os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
    emX = std::fabs(double(font.lfWidth)) * upem / os2->xAvgCharWidth;
  em = std::max(em, 1.0);
  emX = std::max(emX, 1.0);
  if (em > kMaxEm || emX > kMaxEm) {
    m_Error = "font size out of range";
    return false;
  }
  if (FT_Set_Char_Size(face, FT_F26Dot6(emX * 64 + 0.5), FT_F26Dot6(em * 64 + 0.5), 72, 72)) {
    m_Error = "the font cannot be set to this size";
    return false;
  }
  const double scale = em / upem;
  if (font.lfHeight > 0) {
    // A cell height is kept exactly.
    f->ascent = std::clamp<LONG>(LONG(std::lround(cellAscent * scale)), 0, font.lfHeight);
    f->descent = font.lfHeight - f->ascent;
  } else {
    f->ascent = std::max<LONG>(LONG(std::ceil(cellAscent * scale - 1e-6)), 0);
    f->descent = std::max<LONG>(LONG(std::ceil(cellDescent * scale - 1e-6)), 0);
  }
  if (f->ascent + f->descent == 0) {
    f->ascent = CeilPixels(face->size->metrics.ascender);
    f->descent = CeilPixels(-face->size->metrics.descender);
  }

  f->smooth = smooth && font.lfQuality != NONANTIALIASED_QUALITY;
  f->embolden = weight >= FW_SEMIBOLD && m.weight < FC_WEIGHT_DEMIBOLD;
  f->oblique = italic && m.slant == FC_SLANT_ROMAN;
  f->underline = font.lfUnderline != 0;
  f->strikeOut = font.lfStrikeOut != 0;
  const double thickness = face->underline_thickness > 0 ? face->underline_thickness : upem / 14;
  f->underlineRows = std::max<LONG>(1, LONG(std::lround(thickness * scale)));
  f->underlineTop = std::max<LONG>(
      1, LONG(std::lround(-double(face->underline_position) * scale - f->underlineRows / 2.0)));
  const bool strikeMetrics = os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0;
  f->strikeRows = strikeMetrics ? std::max<LONG>(1, LONG(std::lround(os2->yStrikeoutSize * scale)))
                                : f->underlineRows;
  f->strikeTop = strikeMetrics ? LONG(std::lround(os2->yStrikeoutPosition * scale))
                               : LONG(std::lround(f->ascent / 3.0)) + f->strikeRows;
  m_Face = std::move(f);
  m_Error.clear();
  return true;
}

LONG PxFontRaster::LineHeight() const { return m_Face ? m_Face->ascent + m_Face->descent : 0; }

std::vector<std::u32string> PxFontRaster::SplitLines(const char* text, size_t length,
                                                     BYTE charset) {
  std::u32string all;
  if (text && !DecodeUtf8(reinterpret_cast<const unsigned char*>(text), length, all))
    all = DecodeCodePage(text, length, charset);
  std::vector<std::u32string> lines(1);
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == U'\r' || all[i] == U'\n') {
      if (all[i] == U'\r' && i + 1 < all.size() && all[i + 1] == U'\n') ++i;
      lines.emplace_back();
    } else {
      lines.back().push_back(all[i]);
    }
  }
  return lines;
}

LONG PxFontRaster::LineWidth(const std::u32string& line) {
  if (!m_Face) return 0;
  int64_t width = 0;
  for (char32_t c : line) {
    if (c < 32 || !m_Face->Load(c, false)) continue;
    width += (m_Face->face->glyph->advance.x + 32) >> 6;
  }
  return LONG(std::min<int64_t>(width, INT32_MAX));
}

SIZE PxFontRaster::Measure(const std::vector<std::u32string>& lines) {
  LONG widest = 0;
  for (const auto& line : lines) widest = std::max(widest, LineWidth(line));
  const int64_t height = int64_t(LineHeight()) * int64_t(lines.size());
  return SIZE{widest, LONG(std::min<int64_t>(height, INT32_MAX))};
}

namespace {

// Puts a glyph bitmap with its top-left pixel at (left, top) into the map,
// keeping the larger coverage; reads only the bitmap's own rows and columns.
void Blit(const FT_Bitmap& bitmap, int64_t left, int64_t top, BYTE* map, LONG mapWidth,
          LONG mapHeight) {
  if (!bitmap.buffer) return;
  const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  const int64_t pitch = bitmap.pitch < 0 ? -int64_t(bitmap.pitch) : bitmap.pitch;
  for (int64_t r = 0; r < int64_t(bitmap.rows); ++r) {
    const int64_t my = top + r;
    if (my < 0 || my >= mapHeight) continue;
    // A negative pitch stores the bottom row first.
    const unsigned char* src = bitmap.buffer + (bitmap.pitch < 0 ? (bitmap.rows - 1 - r) : r) * pitch;
    BYTE* dst = map + my * mapWidth;
    const int64_t c0 = std::max<int64_t>(0, -left);
    const int64_t c1 = std::min<int64_t>(bitmap.width, mapWidth - left);
    for (int64_t c = c0; c < c1; ++c) {
      const BYTE v = mono ? ((src[c >> 3] >> (7 - (c & 7))) & 1 ? 255 : 0) : src[c];
      BYTE& d = dst[left + c];
      d = std::max(d, v);
    }
  }
}

void FillRows(int64_t left, int64_t right, int64_t top, LONG rows, BYTE* map, LONG mapWidth,
              LONG mapHeight) {
  left = std::max<int64_t>(left, 0);
  right = std::min<int64_t>(right, mapWidth);
  for (int64_t y = std::max<int64_t>(top, 0); y < std::min<int64_t>(top + rows, mapHeight); ++y)
    for (int64_t x = left; x < right; ++x) map[y * mapWidth + x] = 255;
}

}  // namespace

void PxFontRaster::Draw(const std::vector<std::u32string>& lines, LONG width, int32_t align,
                        BYTE* map, LONG mapWidth, LONG mapHeight) {
  if (!m_Face || !map || mapWidth <= 0 || mapHeight <= 0) return;
  Face& f = *m_Face;
  int64_t top = 0;
  for (const auto& line : lines) {
    if (top >= mapHeight) break;
    const LONG lineWidth = LineWidth(line);
    int64_t pen = 0;
    if (align == PX_TEXT_CENTER) pen = (int64_t(width) - lineWidth) / 2;
    else if (align == PX_TEXT_RIGHT) pen = int64_t(width) - lineWidth;
    const int64_t start = pen;
    const int64_t baseline = top + f.ascent;
    for (char32_t c : line) {
      if (c < 32 || !f.Load(c, true)) continue;
      const FT_GlyphSlot slot = f.face->glyph;
      Blit(slot->bitmap, pen + slot->bitmap_left, baseline - slot->bitmap_top, map, mapWidth,
           mapHeight);
      pen += (slot->advance.x + 32) >> 6;
    }
    if (f.underline)
      FillRows(start, start + lineWidth, baseline + f.underlineTop, f.underlineRows, map, mapWidth,
               mapHeight);
    if (f.strikeOut)
      FillRows(start, start + lineWidth, baseline - f.strikeTop, f.strikeRows, map, mapWidth,
               mapHeight);
    top += LineHeight();
  }
}
