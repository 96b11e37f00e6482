// PxImage: moving pixels between a picture and the packed 3-byte buffer of
// the region segmentation.

#include <cstring>

#include "imagelib/core/pximage.h"
#include "imagelib/regions/rowbands.h"

bool PxImage::LoadDIBToBuf(BYTE* buffer) const {
  if (!m_Dib || !buffer) return false;
  const size_t w = DWORD(m_Header.biWidth), h = DWORD(m_Header.biHeight);
  const RGBQUAD* pal = GetPalette();
  // Rows are independent: bands of them on every core.
  RunInRowBands(h, w, [&](size_t first, size_t last) {
    for (size_t y = first; y < last; ++y) {
      BYTE* out = buffer + y * w * 3;
      const BYTE* row = m_Info.Bits + y * m_Info.RowBytes;
      if (m_Header.biBitCount == 24) {
        std::memcpy(out, row, w * 3);
      } else if (m_Header.biBitCount == 8 && pal) {
        for (size_t x = 0; x < w; ++x, out += 3) {
          const RGBQUAD c = row[x] < m_Header.biClrUsed ? pal[row[x]] : RGBQUAD{0, 0, 0, 0};
          out[0] = c.rgbBlue;
          out[1] = c.rgbGreen;
          out[2] = c.rgbRed;
        }
      } else {
        for (size_t x = 0; x < w; ++x, out += 3) {
          const RGBQUAD c = GetPixelColorStrict(LONG(x), LONG(y), false);
          out[0] = c.rgbBlue;
          out[1] = c.rgbGreen;
          out[2] = c.rgbRed;
        }
      }
    }
  });
  return true;
}

bool PxImage::UpdateDIB(int width, int height, const BYTE* buffer) {
  if (!m_Dib || !buffer || width != m_Header.biWidth || height != m_Header.biHeight) return false;
  const size_t w = size_t(width), h = size_t(height);
  for (size_t y = 0; y < h; ++y) {
    const BYTE* in = buffer + y * w * 3;
    if (m_Header.biBitCount == 24) {
      std::memcpy(m_Info.Bits + y * m_Info.RowBytes, in, w * 3);
      continue;
    }
    for (size_t x = 0; x < w; ++x, in += 3)
      SetPixelColorStrict(LONG(x), LONG(y), RGBQUAD{in[0], in[1], in[2], 0}, false);
  }
  return true;
}
