#include "chromela/ui/qtimageadapter.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "imagelib/core/pximage.h"

// Format_RGB32 and Format_ARGB32 are 32-bit words; only on a little-endian
// machine do their bytes lie as blue, green, red, fourth byte.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the 32-bit layouts assume a little-endian machine");

namespace {

constexpr double kInchesPerMetre = 39.3700787;

int DotsPerMetre(LONG dpi) { return static_cast<int>(std::lround(dpi * kInchesPerMetre)); }

LONG DotsPerInch(int dotsPerMetre) { return static_cast<LONG>(std::lround(dotsPerMetre / kInchesPerMetre)); }

// Every index of the depth gets an entry; those past the used ones are black.
QList<QRgb> ColourTable(const PxImage& image) {
  const DWORD entries = DWORD{1} << image.GetBpp();
  const DWORD used = std::min(image.GetNumColors(), entries);
  const RGBQUAD* pal = image.GetPalette();
  const bool paletteAlpha = image.AlphaPaletteIsEnabled();
  QList<QRgb> table(qsizetype(entries), qRgb(0, 0, 0));
  for (DWORD i = 0; pal && i < used; ++i) {
    const RGBQUAD c = pal[i];
    table[qsizetype(i)] = qRgba(c.rgbRed, c.rgbGreen, c.rgbBlue, paletteAlpha ? c.rgbReserved : 255);
  }
  return table;
}

// An indexed picture from a Format_Mono or Format_Indexed8 image, whose
// rows have the picture's own packing.
bool IndexedFromImage(const QImage& image, DWORD bpp, PxImage& result) {
  const int w = image.width();
  const int h = image.height();
  if (!result.Create(DWORD(w), DWORD(h), bpp, 0)) return false;
  const QList<QRgb> table = image.colorTable();
  const DWORD n = std::min<DWORD>(DWORD(table.size()), result.GetNumColors());
  const bool paletteAlpha =
      std::any_of(table.begin(), table.begin() + n, [](QRgb c) { return qAlpha(c) != 255; });
  std::vector<RGBQUAD> pal(n);
  for (DWORD i = 0; i < n; ++i) {
    const QRgb c = table[qsizetype(i)];
    pal[i] = RGBQUAD{BYTE(qBlue(c)), BYTE(qGreen(c)), BYTE(qRed(c)), BYTE(paletteAlpha ? qAlpha(c) : 0)};
  }
  result.SetPalette(pal.data(), n);
  result.AlphaPaletteEnable(paletteAlpha);
  const size_t rowBytes = std::min<size_t>(result.GetRowBytes(), size_t(image.bytesPerLine()));
  for (int y = 0; y < h; ++y)
    std::memcpy(result.GetBits(DWORD(h - 1 - y)), image.constScanLine(y), rowBytes);
  return true;
}

}  // namespace

QImage PxImageToQImage(const PxImage& image) {
  if (!image.IsValid()) return {};
  const int w = static_cast<int>(image.GetWidth());
  const int h = static_cast<int>(image.GetHeight());
  const DWORD bpp = image.GetBpp();

  QImage out;
  if (image.AlphaIsValid()) {
    out = QImage(w, h, QImage::Format_ARGB32);
    if (out.isNull()) return {};
    for (int y = 0; y < h; ++y) {
      const LONG row = h - 1 - y;
      auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < w; ++x) {
        const RGBQUAD c = image.GetPixelColor(x, row, false);
        d[x] = qRgba(c.rgbRed, c.rgbGreen, c.rgbBlue, image.AlphaGetPixel(x, row));
      }
    }
  } else if (bpp == 1 || bpp == 8) {
    out = QImage(w, h, bpp == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
    if (out.isNull()) return {};
    out.setColorTable(ColourTable(image));
    const size_t rowBytes = std::min<size_t>(image.GetRowBytes(), size_t(out.bytesPerLine()));
    for (int y = 0; y < h; ++y) std::memcpy(out.scanLine(y), image.GetBits(DWORD(h - 1 - y)), rowBytes);
  } else if (bpp == 4) {
    out = QImage(w, h, QImage::Format_Indexed8);
    if (out.isNull()) return {};
    out.setColorTable(ColourTable(image));
    for (int y = 0; y < h; ++y) {
      const BYTE* s = image.GetBits(DWORD(h - 1 - y));
      uchar* d = out.scanLine(y);
      for (int x = 0; x < w; ++x) d[x] = (x & 1) ? (s[x >> 1] & 15) : (s[x >> 1] >> 4);
    }
  } else {
    out = QImage(w, h, QImage::Format_BGR888);
    if (out.isNull()) return {};
    for (int y = 0; y < h; ++y)
      std::memcpy(out.scanLine(y), image.GetBits(DWORD(h - 1 - y)), size_t(w) * 3);
  }
  out.setDotsPerMeterX(DotsPerMetre(image.GetXDPI()));
  out.setDotsPerMeterY(DotsPerMetre(image.GetYDPI()));
  return out;
}

bool QImageToPxImage(const QImage& image, PxImage& target) {
  if (image.isNull()) {
    target.SetLastError("QImageToPxImage : the image is empty");
    return false;
  }
  PxImage result;
  bool made = false;
  switch (image.format()) {
    case QImage::Format_Mono:
      made = IndexedFromImage(image, 1, result);
      break;
    case QImage::Format_MonoLSB:
      made = IndexedFromImage(image.convertToFormat(QImage::Format_Mono), 1, result);
      break;
    case QImage::Format_Indexed8:
      made = IndexedFromImage(image, 8, result);
      break;
    default: {
      const bool alpha = image.hasAlphaChannel();
      const QImage raster = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
      made = !raster.isNull() &&
             result.CreateFromRaster(raster.constBits(), raster.width(), raster.height(),
                                     static_cast<LONG>(raster.bytesPerLine()),
                                     alpha ? PxImage::RasterBGRA32 : PxImage::RasterBGRX32, true);
      if (raster.isNull()) result.SetLastError("QImageToPxImage : no memory for the conversion");
      break;
    }
  }
  if (!made) {
    target.SetLastError(result.GetLastError());
    return false;
  }
  TakeResolution(image, result);
  const unsigned used = result.GetPaletteUsedClrCount();
  if (!target.Transfer(result)) return false;
  target.SetPaletteUsedClrCount(used);
  return true;
}

void TakeResolution(const QImage& image, PxImage& target) {
  if (image.dotsPerMeterX() > 0) target.SetXDPI(DotsPerInch(image.dotsPerMeterX()));
  if (image.dotsPerMeterY() > 0) target.SetYDPI(DotsPerInch(image.dotsPerMeterY()));
}

PxCanvas CanvasOnImage(QImage& image) {
  switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      return PxCanvas(image.bits(), image.width(), image.height(), static_cast<LONG>(image.bytesPerLine()));
    default:
      return PxCanvas();
  }
}
