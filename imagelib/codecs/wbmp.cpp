#include "imagelib/codecs/wbmp.h"

#include <vector>

#include "imagelib/core/pxfile.h"

bool PxImageWBMP::ReadMultiByteInt(PxFile* hFile, DWORD& value, bool* overflow) {
  value = 0;
  if (overflow) *overflow = false;
  for (int n = 0;; ++n) {
    const long c = hFile->GetC();
    if (c < 0) return false;
    // Five groups hold 35 bits: the first of five may carry only 4 of them.
    if (n == 5 || (n == 4 && (value >> 25) != 0)) {
      if (overflow) *overflow = true;
      return false;
    }
    value = (value << 7) | static_cast<DWORD>(c & 0x7F);
    if (!(c & 0x80)) return true;
  }
}

bool PxImageWBMP::WriteMultiByteInt(PxFile* hFile, DWORD value) {
  int shift = 0;
  while (shift + 7 < 32 && (value >> (shift + 7)) != 0) shift += 7;
  for (; shift > 0; shift -= 7) {
    if (!hFile->PutC(static_cast<unsigned char>(((value >> shift) & 0x7F) | 0x80))) return false;
  }
  return hFile->PutC(static_cast<unsigned char>(value & 0x7F));
}

bool PxImageWBMP::Decode(PxFile* hFile) {
  if (!hFile) return false;
  auto fail = [this](const char* text) {
    SetLastError(text);
    return false;
  };

  DWORD type = 0, fixed = 0, width = 0, height = 0;
  bool overflow = false;
  bool ok = ReadMultiByteInt(hFile, type, &overflow);
  if (ok) ok = ReadMultiByteInt(hFile, fixed, &overflow);
  if (ok) ok = ReadMultiByteInt(hFile, width, &overflow);
  if (ok) ok = ReadMultiByteInt(hFile, height, &overflow);
  if (overflow) return fail("Corrupted WBMP");
  if (!ok || hFile->Eof()) return fail("Not a WBMP");
  if (type != 0) return fail("Unsupported WBMP type");

  m_Header.biWidth = static_cast<LONG>(width);
  m_Header.biHeight = static_cast<LONG>(height);
  if (m_Header.biWidth <= 0 || m_Header.biHeight <= 0) return fail("Corrupted WBMP");

  if (GetEscape() == -1) {
    m_Info.Type = PX_TYPE_WBMP;
    return true;
  }

  Create(width, height, 1, PX_TYPE_WBMP);
  if (!IsValid()) return fail("WBMP Create failed");
  SetGrayPalette();

  // Reading stops at the first short row: the rows after it stay as Create
  // left them, however many the header claims.
  const unsigned rowBytes = (width + 7) / 8;
  for (DWORD y = height; y-- > 0;)
    if (hFile->Read(GetBits(y), 1, rowBytes) != rowBytes) break;
  return true;
}

bool PxImageWBMP::Encode(PxFile* hFile) {
  if (EncodeArgsInvalid(hFile)) return false;
  if (GetBpp() != 1) {
    SetLastError("Can't save this image as WBMP");
    return false;
  }
  auto fail = [this]() {
    SetLastError("Error writing WBMP file");
    return false;
  };

  // A set bit is white in the file: a picture whose entry 0 is the brighter
  // colour is written with its bits inverted, so that it looks the same.
  const RGBQUAD c0 = GetPaletteColor(0), c1 = GetPaletteColor(1);
  const bool invert = CompareLuminance(&c0, &c1) > 0;

  if (!hFile->PutC(0) || !hFile->PutC(0) || !WriteMultiByteInt(hFile, GetWidth()) ||
      !WriteMultiByteInt(hFile, GetHeight())) {
    return fail();
  }
  const DWORD width = GetWidth();
  const unsigned rowBytes = (width + 7) / 8;
  std::vector<BYTE> row(rowBytes);
  for (DWORD y = GetHeight(); y-- > 0;) {
    const BYTE* src = GetBits(y);
    for (unsigned i = 0; i < rowBytes; ++i) row[i] = invert ? static_cast<BYTE>(~src[i]) : src[i];
    // Bits past the last pixel are written as 0.
    if (width % 8) row[rowBytes - 1] &= static_cast<BYTE>(0xFF00 >> (width % 8));
    if (hFile->Write(row.data(), 1, rowBytes) != rowBytes) return fail();
  }
  if (hFile->Error()) return fail();
  return true;
}
