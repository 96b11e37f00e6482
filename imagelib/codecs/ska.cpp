#include "imagelib/codecs/ska.h"

#include <cstring>
#include <vector>

#include "imagelib/core/pxfile.h"

namespace {

constexpr DWORD kSkaMark = 0x01000000;
constexpr BYTE kBppExponent = 3;  // 2^3 = 8 bits per pixel
constexpr size_t kHeaderBytes = 9;

}  // namespace

bool PxImageSKA::Decode(PxFile* hFile) {
  if (!hFile) return false;

  BYTE head[kHeaderBytes];
  if (hFile->Read(head, 1, kHeaderBytes) != kHeaderBytes) return false;
  const WORD width = static_cast<WORD>(head[0] | (head[1] << 8));
  const WORD height = static_cast<WORD>(head[2] | (head[3] << 8));
  const BYTE exponent = head[4];
  const DWORD mark = static_cast<DWORD>(head[5]) | (static_cast<DWORD>(head[6]) << 8) |
                     (static_cast<DWORD>(head[7]) << 16) | (static_cast<DWORD>(head[8]) << 24);
  if (mark != kSkaMark || width > 0x7FFF || height > 0x7FFF || exponent != kBppExponent) return false;

  if (GetEscape() == -1) {
    m_Header.biWidth = width;
    m_Header.biHeight = height;
    m_Info.Type = PX_TYPE_SKA;
    return true;
  }

  Create(width, height, 1u << exponent, PX_TYPE_SKA);
  if (!IsValid()) return false;  // Create's text stays

  BYTE rgb[256 * 3] = {};
  hFile->Read(rgb, 1, sizeof rgb);
  SetPalette(rgb, 256);

  // The file's rows are not padded and come top row first: each goes
  // straight to its stored row. A file that ends early leaves the rows after
  // it as Create made them.
  for (DWORD i = 0; i < height; ++i) {
    if (hFile->Read(GetBits(height - 1 - i), 1, width) != width) break;
  }
  return true;
}

bool PxImageSKA::Encode(PxFile* hFile) {
  if (EncodeArgsInvalid(hFile)) return false;
  if (GetBpp() > 8) {
    SetLastError("SKA Images must be 8 bit or less");
    return false;
  }
  auto fail = [this](const char* text) {
    SetLastError(text);
    return false;
  };
  const DWORD width = GetWidth();
  const DWORD height = GetHeight();
  if (width > 0x7FFF || height > 0x7FFF) return fail("SKA: the picture is too large for the format");

  // Lower depths are written from an 8-bit copy; this picture keeps its own.
  const PxImage* src = this;
  PxImage wide;
  if (GetBpp() < 8) {
    // Built by hand: this codec object shares the caller's buffers, and a
    // shared picture is not widened in place.
    if (!wide.Create(width, height, 8, PX_TYPE_SKA)) return fail(wide.GetLastError());
    wide.SetPalette(GetPalette(), GetNumColors());
    for (DWORD y = 0; y < height; ++y) {
      BYTE* row = wide.GetBits(y);
      for (DWORD x = 0; x < width; ++x) row[x] = GetPixelIndex(static_cast<LONG>(x), static_cast<LONG>(y));
    }
    src = &wide;
  }

  BYTE head[kHeaderBytes] = {static_cast<BYTE>(width), static_cast<BYTE>(width >> 8),
                             static_cast<BYTE>(height), static_cast<BYTE>(height >> 8),
                             kBppExponent, 0, 0, 0, 1};
  if (hFile->Write(head, kHeaderBytes, 1) != 1) return fail("Error writing SKA file");

  BYTE rgb[256 * 3] = {};
  for (int i = 0; i < 256; ++i) {
    src->GetPaletteColor(static_cast<BYTE>(i), &rgb[3 * i], &rgb[3 * i + 1], &rgb[3 * i + 2]);
  }
  if (hFile->Write(rgb, sizeof rgb, 1) != 1) return fail("Error writing SKA file");

  for (DWORD y = height; y-- > 0;) {
    if (hFile->Write(src->GetBits(y), width, 1) != 1) return fail("Error writing SKA file");
  }
  if (hFile->Error()) return fail("Error writing SKA file");
  return true;
}
