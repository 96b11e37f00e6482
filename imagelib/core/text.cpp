// PxImage: text painted into the picture's pixels, alone or in a framed box.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imagelib/core/fontraster.h"
#include "imagelib/core/pximage.h"
#include "imagelib/core/textbox.h"

namespace {

// A text box whose coverage map would pass the picture memory limit.
bool BoxTooLarge(int64_t width, int64_t height) {
  return width > INT32_MAX || height > INT32_MAX ||
         (width > 0 && height > 0 && width * height > int64_t(PXIMAGE_MAX_MEMORY));
}

// Columns [first, last) of a box `width` wide at `left` that lie inside a
// picture `pictureWidth` wide.
void VisibleSpan(int64_t left, int64_t width, int64_t pictureWidth, int64_t& first, int64_t& last) {
  first = std::max<int64_t>(0, -left);
  last = std::min<int64_t>(width, pictureWidth - left);
}

}  // namespace

PxTextBoxInfo* PxImage::InitTextBoxInfo(PxTextBoxInfo* info) {
  if (!info) return nullptr;
  std::memset(info, 0, sizeof *info);
  static const char sample[] = "Sample Text 01234\xF5\xFB";
  std::memcpy(info->Text, sample, sizeof sample);
  LOGFONTA& font = info->Font;
  font.lfHeight = -36;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = 238;
  font.lfQuality = 2;
  std::strcpy(font.lfFaceName, "Arial");
  info->TextColor = RGB(255, 255, 160);
  info->Align = PX_TEXT_CENTER;
  info->Smooth = 1;
  info->Frame = 1;
  info->FrameColor = RGB(0, 80, 160);
  info->Opacity = 0.0f;
  info->Outline = 0;
  info->CornerPercent = 20;
  return info;
}

LONG PxImage::RenderText(LONG x, LONG y, const char* text, RGBQUAD colour, const char* face,
                         LONG height, LONG weight, BYTE italic, BYTE underline, bool setAlpha) {
  if (!m_Dib) return 1;
  LOGFONTA font{};
  if (face) std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  font.lfHeight = height;
  font.lfWeight = weight;
  font.lfItalic = italic;
  font.lfUnderline = underline;
  PxFontRaster raster;
  if (!raster.Open(font, false)) {
    SetLastError(raster.GetError().c_str());
    return 0;
  }
  const char* s = text ? text : "";
  const auto lines = PxFontRaster::SplitLines(s, std::strlen(s), font.lfCharSet);
  const SIZE measured = raster.Measure(lines);
  // The measured height added to the width leaves room for a slanted last letter.
  const int64_t bw = int64_t(measured.cx) + measured.cy, bh = measured.cy;
  if (BoxTooLarge(bw, bh)) {
    SetLastError("text box too large");
    return 0;
  }
  if (bw <= 0 || bh <= 0) return 1;
  std::vector<BYTE> map(size_t(bw * bh), 0);
  raster.Draw(lines, LONG(bw), PX_TEXT_LEFT, map.data(), LONG(bw), LONG(bh));

  // Stored row of the box's bottom row; the box goes up from there.
  const int64_t bottom = int64_t(m_Header.biHeight) - y - 1;
  int64_t firstX, lastX;
  VisibleSpan(x, bw, m_Header.biWidth, firstX, lastX);
  int64_t firstY, lastY;
  VisibleSpan(bottom, bh, m_Header.biHeight, firstY, lastY);
  for (int64_t iy = firstY; iy < lastY; ++iy) {
    const BYTE* row = map.data() + size_t((bh - 1 - iy) * bw);
    for (int64_t ix = firstX; ix < lastX; ++ix)
      if (row[ix]) SetPixelColor(LONG(x + ix), LONG(bottom + iy), colour, setAlpha);
  }
  return 1;
}

LONG PxImage::RenderTextBox(LONG x, LONG y, PxTextBoxInfo* info, bool setAlpha) {
  if (!m_Dib) return -1;
  if (!info) {
    SetLastError("no text box");
    return 0;
  }
  if (info->Align < PX_TEXT_LEFT || info->Align > PX_TEXT_RIGHT) info->Align = PX_TEXT_CENTER;
  if (info->CornerPercent > 50) info->CornerPercent = 10;
  if (!(info->Opacity >= 0.0f && info->Opacity <= 1.0f)) info->Opacity = 0.0f;

  PxFontRaster raster;
  if (!raster.Open(info->Font, true)) {
    SetLastError(raster.GetError().c_str());
    return 0;
  }
  const size_t length = strnlen(info->Text, PX_TEXTBOX_TEXT_SIZE);
  const auto lines = PxFontRaster::SplitLines(info->Text, length, info->Font.lfCharSet);
  const int64_t lineCount = 1 + std::count(info->Text, info->Text + length, '\r');

  const SIZE measured = raster.Measure(lines);
  int64_t tw = measured.cx;
  const int64_t th = measured.cy;
  if (info->Font.lfItalic) tw += th / 2 / lineCount;
  int64_t radius = 0, margin = 0;
  if (info->Frame) {
    radius = (th / lineCount) * info->CornerPercent / 100;
    margin = int64_t(double(radius) * 0.29289);
    tw += th / lineCount / 3;
  }
  const int64_t bw = tw + 2 * margin, bh = th + 2 * margin;
  if (BoxTooLarge(bw, bh)) {
    SetLastError("text box too large");
    return 0;
  }
  if (bw <= 0 || bh <= 0) return 1;

  // The text picture: black letters on white, rows from the bottom.
  std::vector<BYTE> map(size_t(bw * bh), 0);
  raster.Draw(lines, LONG(tw), info->Align, map.data(), LONG(bw), LONG(bh));
  PxImage letters;
  if (!letters.Create(DWORD(bw), DWORD(bh), 8, 0)) {
    SetLastError(letters.GetLastError());
    return 0;
  }
  letters.SetGrayPalette();
  for (int64_t iy = 0; iy < bh; ++iy)
    std::memcpy(letters.GetBits(DWORD(iy)), map.data() + size_t((bh - 1 - iy) * bw), size_t(bw));
  letters.Negative();
  if (!info->Smooth) letters.Threshold(128);

  int64_t left = x;
  if (info->Align == PX_TEXT_CENTER) left -= bw / 2;
  else if (info->Align == PX_TEXT_RIGHT) left -= bw;
  if (left < 0) left = 0;
  const int64_t bottom = int64_t(m_Header.biHeight) - y - 1;
  const bool hasAlpha = AlphaIsValid();
  const auto alphaAt = [&](LONG px, LONG py) -> int { return hasAlpha ? AlphaGetPixel(px, py) : 255; };

  if (info->Frame) {
    const RGBQUAD frame = ColorRefToRGBQuad(info->FrameColor);
    // Strictly between 0 and 1 the picture shows through; otherwise the
    // frame is solid.
    const double opacity = info->Opacity;
    const double r = double(radius);
    int64_t firstX, lastX;
    VisibleSpan(left, bw, m_Header.biWidth, firstX, lastX);
    for (int64_t ix = firstX; ix < lastX; ++ix) {
      // Quarter-circle corners: the rows cut off at both ends of this column.
      int64_t k = 0;
      if (ix <= radius) {
        const double d = double(ix - radius);
        k = int64_t(r + 0.5 - std::sqrt(r * r - d * d));
      } else if (ix >= bw - radius - 1) {
        const double d = double(bw - 1 - ix - radius);
        k = int64_t(r + 0.5 - std::sqrt(r * r - d * d));
      }
      const LONG px = LONG(left + ix);
      for (int64_t iy = k; iy <= bh - k - 1; ++iy) {
        const int64_t py = bottom + iy;
        if (py < 0 || py >= m_Header.biHeight) continue;
        RGBQUAD c = frame;
        c.rgbReserved = 255;
        if (opacity > 0.0 && opacity < 1.0) {
          const RGBQUAD p = GetPixelColor(px, LONG(py), false);
          const auto mix = [&](int picture, int colour) {
            return BYTE(double(picture) * opacity + double(colour) * (1.0 - opacity));
          };
          c = RGBQUAD{mix(p.rgbBlue, frame.rgbBlue), mix(p.rgbGreen, frame.rgbGreen),
                      mix(p.rgbRed, frame.rgbRed), mix(alphaAt(px, LONG(py)), 255)};
        }
        SetPixelColor(px, LONG(py), c, setAlpha);
      }
    }
  }

  // Letters: each channel moves from the picture toward the text colour by
  // the letter's level (0 full colour, 255 untouched).
  const RGBQUAD ink = ColorRefToRGBQuad(info->TextColor);
  const int64_t textLeft = left + margin, textBottom = bottom - margin;
  int64_t firstX, lastX;
  VisibleSpan(textLeft, bw, m_Header.biWidth, firstX, lastX);
  int64_t firstY, lastY;
  VisibleSpan(textBottom, bh, m_Header.biHeight, firstY, lastY);
  for (int64_t iy = firstY; iy < lastY; ++iy) {
    const LONG py = LONG(textBottom + iy);
    for (int64_t ix = firstX; ix < lastX; ++ix) {
      const int t = letters.GetPixelColorStrict(LONG(ix), LONG(iy), false).rgbBlue;
      if (t == 255) continue;
      const LONG px = LONG(textLeft + ix);
      const RGBQUAD p = GetPixelColor(px, py, false);
      const auto mix = [t](int picture, int colour) { return BYTE((picture - colour) * t / 255 + colour); };
      const RGBQUAD c{mix(p.rgbBlue, ink.rgbBlue), mix(p.rgbGreen, ink.rgbGreen),
                      mix(p.rgbRed, ink.rgbRed), mix(alphaAt(px, py), 255)};
      SetPixelColor(px, py, c, setAlpha);
    }
  }
  return 1;
}
