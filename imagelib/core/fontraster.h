#pragma once
// PxFontRaster: a font found through fontconfig and drawn with FreeType into
// coverage maps (one byte a pixel, rows from the top, 0 empty, 255 covered).
// It stands where the text members once had a device context and a font.

#include <memory>
#include <string>
#include <vector>

#include "imagelib/core/textbox.h"
#include "platform/pxtypes.h"

class PxFontRaster {
 public:
  PxFontRaster();
  ~PxFontRaster();
  PxFontRaster(const PxFontRaster&) = delete;
  PxFontRaster& operator=(const PxFontRaster&) = delete;

  // Opens the font the description names, or fontconfig's default sans font
  // when that cannot be found. Smooth keeps grey edges unless the
  // description's quality turns smoothing off. False with a text in
  // GetError() when no font can be opened or the size is out of range.
  bool Open(const LOGFONTA& font, bool smooth);
  const std::string& GetError() const { return m_Error; }

  // Height of one line (ascent plus descent), in pixels.
  LONG LineHeight() const;

  // The text's lines: breaks at CR, LF and CR LF. Text that is not valid
  // UTF-8 is read in the code page of the character set.
  static std::vector<std::u32string> SplitLines(const char* text, size_t length, BYTE charset);

  // Advance width of one line, in pixels.
  LONG LineWidth(const std::u32string& line);
  // Width of the widest line and the height of all of them.
  SIZE Measure(const std::vector<std::u32string>& lines);

  // Draws the lines into the rectangle (0, 0, width, lines x line height)
  // of a width x height map, each aligned inside that width (PxTextAlign);
  // everything outside the map is cut off.
  void Draw(const std::vector<std::u32string>& lines, LONG width, int32_t align, BYTE* map,
            LONG mapWidth, LONG mapHeight);

 private:
  struct Face;
  std::unique_ptr<Face> m_Face;
  std::string m_Error;
};
