// PxImageGIF: writing. A palette picture is one image, a picture with frames
// or a list of pictures an animation, and a true-colour picture a mosaic of
// 17 x 15 tiles, each with a local palette holding every one of its colours.
// The pixel data goes through the coder the GIF option word chooses:
// 1 uncompressed, 2 run-length, anything else LZW.

#include <algorithm>
#include <cstring>
#include <memory>

#include "imagelib/codecs/gif.h"
#include "imagelib/core/pxfile.h"

namespace {

constexpr int kMaxCodes = 4096;
constexpr WORD kMaxSide = 65535;
const char kWriteError[] = "Write Error in GIF file";
const char kTooLarge[] = "GIF: width and height must not exceed 65535";

constexpr int kTileWidth = 17;
constexpr int kTileHeight = 15;

bool FitsGif(const PxImage& p) { return p.GetWidth() <= kMaxSide && p.GetHeight() <= kMaxSide; }

// The first palette entry of each colour (blue, green and red compared, as
// the nearest-index search does), in an open-addressed table of 512 slots.
class FirstEntryOfColour {
 public:
  void Build(const RGBQUAD* pal, DWORD n) {
    std::fill(std::begin(m_Slot), std::end(m_Slot), -1);
    m_Pal = pal;
    for (DWORD i = 0; pal && i < n && i < 256; ++i) {
      size_t s = Hash(pal[i]);
      while (m_Slot[s] >= 0 && !Same(pal[m_Slot[s]], pal[i])) s = (s + 1) & (kSlots - 1);
      if (m_Slot[s] < 0) m_Slot[s] = int(i);
    }
  }
  // 0 for a colour that has no entry (never asked here).
  BYTE Find(RGBQUAD c) const {
    if (!m_Pal) return 0;
    for (size_t s = Hash(c);; s = (s + 1) & (kSlots - 1)) {
      if (m_Slot[s] < 0) return 0;
      if (Same(m_Pal[m_Slot[s]], c)) return static_cast<BYTE>(m_Slot[s]);
    }
  }

 private:
  static constexpr size_t kSlots = 512;
  static bool Same(RGBQUAD a, RGBQUAD b) {
    return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed;
  }
  static size_t Hash(RGBQUAD c) {
    const uint32_t v = uint32_t(c.rgbBlue) | uint32_t(c.rgbGreen) << 8 | uint32_t(c.rgbRed) << 16;
    return (v * 2654435761u) >> 23;  // 9 bits
  }
  int m_Slot[kSlots] = {};
  const RGBQUAD* m_Pal = nullptr;
};

}  // namespace

struct PxImageGIF::RleState {
  int rlPixel = -1;
  int rlBaseCode = 0;
  int rlCount = 0;
  int rlTablePixel = 0;
  int rlTableMax = 0;
  bool justCleared = false;
  int outBits = 0;
  int outBitsInit = 0;
  int outCount = 0;
  int outBump = 0;
  int outBumpInit = 0;
  int outClear = 0;
  int outClearInit = 0;
  int maxOutClear = 0;
  int codeClear = 0;
  int codeEof = 0;
  uint32_t objBuf = 0;
  int objBits = 0;
  BYTE oblock[256] = {};
  int oblen = 0;
  PxFile* out = nullptr;
};

// ------------------------------------------------------------------ output

void PxImageGIF::WriteBytes(PxFile* f, const void* bytes, unsigned int n) {
  if (n == 0) return;
  if (f->Write(bytes, 1, n) != n) m_WriteFailed = true;
}

void PxImageGIF::PutWord(PxFile* f, WORD w) {
  const BYTE b[2] = {static_cast<BYTE>(w & 0xFF), static_cast<BYTE>(w >> 8)};
  WriteBytes(f, b, 2);
}

bool PxImageGIF::FinishWrite(PxFile* f) {
  if (!f->Flush() || f->Error()) m_WriteFailed = true;
  if (!m_WriteFailed) return true;
  SetLastError(kWriteError);
  return false;
}

// ------------------------------------------------------------------ blocks

bool PxImageGIF::WriteHeader(PxFile* f) {
  WriteBytes(f, "GIF89a", 6);
  PutWord(f, static_cast<WORD>(GetWidth()));
  PutWord(f, static_cast<WORD>(GetHeight()));
  const DWORD entries = GetNumColors();
  if (entries > 0) {
    const BYTE d = static_cast<BYTE>(GetBpp() - 1);
    PutByte(f, static_cast<BYTE>(0x80 | (d << 4) | d));
  } else {
    PutByte(f, 0x11);
  }
  PutByte(f, 0);
  PutByte(f, 0);
  const RGBQUAD* pal = GetPalette();
  for (DWORD i = 0; pal && i < entries; ++i) {
    const BYTE rgb[3] = {pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue};
    WriteBytes(f, rgb, 3);
  }
  return !m_WriteFailed;
}

void PxImageGIF::WriteControlExtension(PxFile* f) {
  m_Control.flags = static_cast<BYTE>((m_Info.TransparentIndex != -1 ? 1 : 0) |
                                      ((m_Info.DisposalMethod & 7) << 2));
  m_Control.delay = static_cast<WORD>(m_Info.FrameDelay);
  m_Control.transparent = static_cast<BYTE>(m_Info.TransparentIndex);
  const BYTE head[4] = {0x21, 0xF9, 4, m_Control.flags};
  WriteBytes(f, head, 4);
  PutWord(f, m_Control.delay);
  const BYTE tail[2] = {m_Control.transparent, 0};
  WriteBytes(f, tail, 2);
}

void PxImageGIF::WriteLoopExtension(PxFile* f) {
  const BYTE head[3] = {0x21, 0xFF, 11};
  WriteBytes(f, head, 3);
  WriteBytes(f, "NETSCAPE2.0", 11);
  const BYTE sub[2] = {3, 1};
  WriteBytes(f, sub, 2);
  PutWord(f, static_cast<WORD>(m_LoopCount));
  PutByte(f, 0);
}

void PxImageGIF::WriteComment(PxFile* f) {
  const size_t n = strnlen(m_Comment, 255);
  if (n == 0) return;
  const BYTE head[3] = {0x21, 0xFE, static_cast<BYTE>(n)};
  WriteBytes(f, head, 3);
  WriteBytes(f, m_Comment, static_cast<unsigned>(n));
  PutByte(f, 0);
}

void PxImageGIF::WriteImage(PxFile* f, bool localPalette) {
  m_CursorX = 0;
  m_CursorY = static_cast<LONG>(GetHeight()) - 1;
  m_PixelsLeft = int64_t{GetWidth()} * GetHeight();

  PutByte(f, 0x2C);
  PutWord(f, static_cast<WORD>(m_Info.XOffset));
  PutWord(f, static_cast<WORD>(m_Info.YOffset));
  PutWord(f, static_cast<WORD>(GetWidth()));
  PutWord(f, static_cast<WORD>(GetHeight()));
  const RGBQUAD* pal = GetPalette();
  const DWORD entries = GetNumColors();
  if (localPalette && pal && entries > 0) {
    PutByte(f, static_cast<BYTE>(0x80 | (GetBpp() - 1)));
    for (DWORD i = 0; i < entries; ++i) {
      const BYTE rgb[3] = {pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue};
      WriteBytes(f, rgb, 3);
    }
  } else {
    PutByte(f, 0);
  }
  const int minCodeSize = std::max<int>(2, static_cast<int>(GetBpp()));
  PutByte(f, static_cast<BYTE>(minCodeSize));
  switch (GetCodecOption(PX_TYPE_GIF)) {
    case 1: CompressRaw(minCodeSize + 1, f); break;
    case 2: CompressRle(minCodeSize + 1, f); break;
    default: CompressLzw(minCodeSize + 1, f); break;
  }
  PutByte(f, 0);
}

int PxImageGIF::NextPixel() {
  if (m_PixelsLeft <= 0) return -1;
  --m_PixelsLeft;
  const int pixel = GetPixelIndex(m_CursorX, m_CursorY);
  if (++m_CursorX >= static_cast<LONG>(GetWidth())) {
    m_CursorX = 0;
    --m_CursorY;
  }
  return pixel;
}

// ------------------------------------------------------- codes and blocks

void PxImageGIF::OutputCode(int code) {
  if (m_AccumulatorBits > 0)
    m_Accumulator = (m_Accumulator & ((1u << m_AccumulatorBits) - 1)) | (uint32_t(code) << m_AccumulatorBits);
  else
    m_Accumulator = uint32_t(code);
  m_AccumulatorBits += m_OutWidth;
  while (m_AccumulatorBits >= 8) {
    OutputByte(static_cast<BYTE>(m_Accumulator & 0xFF));
    m_Accumulator >>= 8;
    m_AccumulatorBits -= 8;
  }

  // The width follows the next free code exactly as a decoder counts it.
  if (m_OutFree > m_OutLimit || m_OutClear) {
    if (m_OutClear) {
      m_OutWidth = m_OutInitWidth;
      m_OutLimit = (1 << m_OutWidth) - 1;
      m_OutClear = false;
    } else {
      ++m_OutWidth;
      m_OutLimit = m_OutWidth >= 12 ? kMaxCodes : (1 << m_OutWidth) - 1;
    }
  }

  if (code == m_OutEndCode) {
    while (m_AccumulatorBits > 0) {
      OutputByte(static_cast<BYTE>(m_Accumulator & 0xFF));
      m_Accumulator >>= 8;
      m_AccumulatorBits -= 8;
    }
    m_AccumulatorBits = 0;
    FlushBlock();
    if (!m_Out->Flush() || m_Out->Error()) {
      m_WriteFailed = true;
      SetLastError(kWriteError);
    }
  }
}

void PxImageGIF::OutputByte(BYTE c) {
  m_OutBlock[m_OutBlockCount++] = c;
  if (m_OutBlockCount >= 254) FlushBlock();
}

void PxImageGIF::FlushBlock() {
  if (m_OutBlockCount <= 0) return;
  PutByte(m_Out, static_cast<BYTE>(m_OutBlockCount));
  WriteBytes(m_Out, m_OutBlock, static_cast<unsigned>(m_OutBlockCount));
  m_OutBlockCount = 0;
}

void PxImageGIF::ClearHashTable() {
  std::fill(std::begin(m_HashKey), std::end(m_HashKey), -1);
}

// ------------------------------------------------------------------ coders

void PxImageGIF::StartCodes(int initWidth, PxFile* f) {
  m_Out = f;
  m_OutInitWidth = m_OutWidth = initWidth;
  m_OutLimit = (1 << initWidth) - 1;
  m_OutClearCode = 1 << (initWidth - 1);
  m_OutEndCode = m_OutClearCode + 1;
  m_OutFree = m_OutClearCode + 2;
  m_OutClear = false;
  m_Accumulator = 0;
  m_AccumulatorBits = 0;
  m_OutBlockCount = 0;
}

void PxImageGIF::CompressRaw(int initWidth, PxFile* f) {
  StartCodes(initWidth, f);

  int pixel = NextPixel();
  OutputCode(m_OutClearCode);
  while (pixel != -1) {
    const int next = NextPixel();
    OutputCode(pixel);
    if (m_OutFree < kMaxCodes) {
      ++m_OutFree;
    } else {
      m_OutFree = m_OutClearCode + 2;
      m_OutClear = true;
      OutputCode(m_OutClearCode);
    }
    pixel = next;
  }
  OutputCode(m_OutEndCode);
}

void PxImageGIF::CompressLzw(int initWidth, PxFile* f) {
  StartCodes(initWidth, f);

  ClearHashTable();
  int prefix = NextPixel();
  OutputCode(m_OutClearCode);
  int c;
  while ((c = NextPixel()) != -1) {
    const int32_t key = (int32_t(c) << 12) + prefix;
    int i = (c << 4) ^ prefix;  // hash shift 4: 5003 doubled four times passes 65536
    if (m_HashKey[i] == key) {
      prefix = m_HashCode[i];
      continue;
    }
    if (m_HashKey[i] >= 0) {
      const int step = i == 0 ? 1 : kHashSize - i;
      bool found = false;
      do {
        i -= step;
        if (i < 0) i += kHashSize;
        if (m_HashKey[i] == key) {
          prefix = m_HashCode[i];
          found = true;
          break;
        }
      } while (m_HashKey[i] > 0);
      if (found) continue;
    }
    OutputCode(prefix);
    prefix = c;
    if (m_OutFree < kMaxCodes) {
      m_HashCode[i] = static_cast<WORD>(m_OutFree++);
      m_HashKey[i] = key;
    } else {
      ClearHashTable();
      m_OutFree = m_OutClearCode + 2;
      m_OutClear = true;
      OutputCode(m_OutClearCode);
    }
  }
  OutputCode(prefix);
  OutputCode(m_OutEndCode);
}

// ------------------------------------------------------ run-length coder
// Codes are plain pixels or references to runs the decoder's table holds:
// after a clear, the table grows one run longer with every code, so a run of
// n pixels costs about sqrt(2n) codes, and no code ever needs more bits than
// a decoder expects.

void PxImageGIF::RleBlockOut(RleState& s, BYTE c) {
  s.oblock[s.oblen++] = c;
  if (s.oblen >= 255) RleWriteBlock(s);
}

void PxImageGIF::RleWriteBlock(RleState& s) {
  PutByte(s.out, static_cast<BYTE>(s.oblen));
  WriteBytes(s.out, s.oblock, static_cast<unsigned>(s.oblen));
  s.oblen = 0;
}

void PxImageGIF::RleOutput(RleState& s, int code) {
  s.objBuf |= uint32_t(code) << s.objBits;
  s.objBits += s.outBits;
  while (s.objBits >= 8) {
    RleBlockOut(s, static_cast<BYTE>(s.objBuf & 0xFF));
    s.objBuf >>= 8;
    s.objBits -= 8;
  }
}

void PxImageGIF::RleReset(RleState& s) {
  s.outBits = s.outBitsInit;
  s.outBump = s.outBumpInit;
  s.outClear = s.outClearInit;
  s.outCount = 0;
  s.rlTableMax = 0;
  s.justCleared = true;
}

void PxImageGIF::RleOutputPlain(RleState& s, int code) {
  s.justCleared = false;
  RleOutput(s, code);
  ++s.outCount;
  if (s.outCount >= s.outBump) {
    ++s.outBits;
    s.outBump += 1 << (s.outBits - 1);
  }
  if (s.outCount >= s.outClear) {
    RleOutput(s, s.codeClear);
    RleReset(s);
  }
}

unsigned int PxImageGIF::RleIsqrt(unsigned int x) {
  if (x < 2) return x;
  unsigned int r = 1;
  for (unsigned int v = x; v; v >>= 2) r <<= 1;
  for (int guard = 0; guard < 64; ++guard) {
    const unsigned int u = ((x / r) + r) / 2;
    if (u == r || u == r + 1) break;
    r = u;
  }
  return r;
}

unsigned int PxImageGIF::RleTriangleCost(unsigned int count, unsigned int limit) {
  const unsigned int perRepeat = (limit * (limit + 1)) / 2;
  unsigned int cost = 0;
  if (perRepeat > 0) {
    cost = (count / perRepeat) * limit;
    count %= perRepeat;
  }
  if (count > 0) {
    // The smallest j with j (j + 1) >= 2 count.
    unsigned int j = RleIsqrt(count);
    while (j > 0 && (j - 1) * j >= 2 * count) --j;
    while (j * (j + 1) < 2 * count) ++j;
    cost += j;
  }
  return cost;
}

void PxImageGIF::RleResetClear(RleState& s) {
  s.outClear = s.outClearInit;
  if (s.outCount >= s.outClear) {
    RleOutput(s, s.codeClear);
    RleReset(s);
  }
}

void PxImageGIF::RleFlushFromClear(RleState& s, int count) {
  s.outClear = s.maxOutClear;
  s.rlTablePixel = s.rlPixel;
  int n = 1;
  while (count > 0) {
    if (n == 1) {
      s.rlTableMax = 1;
      RleOutputPlain(s, s.rlPixel);
      --count;
    } else if (count >= n) {
      s.rlTableMax = n;
      RleOutputPlain(s, s.rlBaseCode + n - 2);
      count -= n;
    } else if (count == 1) {
      ++s.rlTableMax;
      RleOutputPlain(s, s.rlPixel);
      count = 0;
    } else {
      ++s.rlTableMax;
      RleOutputPlain(s, s.rlBaseCode + count - 2);
      count = 0;
    }
    n = s.outCount == 0 ? 1 : n + 1;
  }
  RleResetClear(s);
}

void PxImageGIF::RleFlushClearOrRepeat(RleState& s, int count) {
  const unsigned int withClear = 1 + RleTriangleCost(unsigned(count), unsigned(s.maxOutClear));
  if (withClear < unsigned(count)) {
    RleOutput(s, s.codeClear);
    RleReset(s);
    RleFlushFromClear(s, count);
    return;
  }
  for (; count > 0; --count) RleOutputPlain(s, s.rlPixel);
}

void PxImageGIF::RleFlushWithTable(RleState& s, int count) {
  int repeats = count / s.rlTableMax;
  int leftover = count % s.rlTableMax;
  unsigned int extra = leftover ? 1 : 0;
  if (s.outCount + repeats + int(extra) > s.maxOutClear) {
    repeats = s.maxOutClear - s.outCount;
    leftover = count - repeats * s.rlTableMax;
    extra = 1 + RleTriangleCost(unsigned(leftover), unsigned(s.maxOutClear));
  }
  if (1 + RleTriangleCost(unsigned(count), unsigned(s.maxOutClear)) < unsigned(repeats) + extra) {
    RleOutput(s, s.codeClear);
    RleReset(s);
    RleFlushFromClear(s, count);
    return;
  }
  s.outClear = s.maxOutClear;
  for (; repeats > 0; --repeats) RleOutputPlain(s, s.rlBaseCode + s.rlTableMax - 2);
  if (leftover) {
    if (s.justCleared) {
      RleFlushFromClear(s, leftover);
    } else if (leftover == 1) {
      RleOutputPlain(s, s.rlPixel);
    } else {
      RleOutputPlain(s, s.rlBaseCode + leftover - 2);
    }
  }
  RleResetClear(s);
}

void PxImageGIF::RleFlush(RleState& s) {
  const int n = s.rlCount;
  if (n == 1) {
    RleOutputPlain(s, s.rlPixel);
  } else if (s.justCleared) {
    RleFlushFromClear(s, n);
  } else if (s.rlTableMax < 2 || s.rlTablePixel != s.rlPixel) {
    RleFlushClearOrRepeat(s, n);
  } else {
    RleFlushWithTable(s, n);
  }
  s.rlCount = 0;
}

void PxImageGIF::CompressRle(int initWidth, PxFile* f) {
  RleState s;
  s.out = f;
  s.codeClear = 1 << (initWidth - 1);
  s.codeEof = s.codeClear + 1;
  s.rlBaseCode = s.codeClear + 2;
  s.outBumpInit = s.codeClear - 1;
  s.outClearInit = initWidth <= 3 ? 9 : s.codeClear - 2;
  s.outBitsInit = initWidth;
  s.maxOutClear = (kMaxCodes - 3) - s.codeClear;
  s.rlCount = 0;
  RleReset(s);
  RleOutput(s, s.codeClear);
  for (;;) {
    const int c = NextPixel();
    if (s.rlCount > 0 && c != s.rlPixel) RleFlush(s);
    if (c == -1) break;
    if (s.rlPixel == c) {
      ++s.rlCount;
    } else {
      s.rlPixel = c;
      s.rlCount = 1;
    }
  }
  RleOutput(s, s.codeEof);
  if (s.objBits > 0) RleBlockOut(s, static_cast<BYTE>(s.objBuf & 0xFF));
  if (s.oblen > 0) RleWriteBlock(s);
}

// ---------------------------------------------------------------- pictures

bool PxImageGIF::Encode(PxFile* f) {
  if (EncodeArgsInvalid(f)) return false;
  if (!FitsGif(*this)) {
    SetLastError(kTooLarge);
    return false;
  }
  if (GetBpp() > 8) return EncodeTrueColour(f);
  if (m_Info.FrameCount > 1 && m_Frames) return Encode(f, m_Frames, m_Info.FrameCount, false, false);

  m_WriteFailed = false;
  WriteHeader(f);
  WriteControlExtension(f);
  WriteComment(f);
  WriteImage(f, false);
  PutByte(f, 0x3B);
  return FinishWrite(f);
}

bool PxImageGIF::Encode(PxFile* f, PxImage** pImages, int nPageCount, bool bLocalColorMap,
                        bool bLocalDispMeth) {
  auto fail = [&](const char* text) {
    SetLastError(text);
    return false;
  };
  if (!f) return fail("invalid file pointer");
  if (!pImages || nPageCount <= 0 || !pImages[0]) return fail("multipage GIF, no images!");
  for (int i = 0; i < nPageCount; ++i) {
    if (!pImages[i]) return fail("Bad image pointer");
    if (!pImages[i]->IsValid()) return fail("Empty image");
    if (!pImages[i]->IsIndexed())
      return fail("PxImageGIF::Encode cannot create animated GIFs with a true color frame. Use DecreaseBpp before");
    if (!FitsGif(*pImages[i])) return fail(kTooLarge);
  }

  m_WriteFailed = false;
  auto writer = std::make_unique<PxImageGIF>();
  auto controlExtension = [&]() {
    if (bLocalDispMeth) {
      writer->WriteControlExtension(f);
      return;
    }
    const BYTE own = writer->GetDisposalMethod();
    writer->SetDisposalMethod(GetDisposalMethod());
    writer->WriteControlExtension(f);
    writer->SetDisposalMethod(own);
  };

  writer->ShareBuffersOf(pImages[0]);
  writer->WriteHeader(f);
  if (m_LoopCount != 1) {
    writer->m_LoopCount = std::max(0, m_LoopCount - 1);
    writer->WriteLoopExtension(f);
  }
  controlExtension();
  WriteComment(f);
  writer->WriteImage(f, false);
  for (int i = 1; i < nPageCount; ++i) {
    writer->ShareBuffersOf(pImages[i]);
    controlExtension();
    writer->WriteImage(f, bLocalColorMap);
  }
  PutByte(f, 0x3B);
  if (writer->m_WriteFailed) m_WriteFailed = true;
  return FinishWrite(f);
}

bool PxImageGIF::EncodeTrueColour(PxFile* f) {
  m_WriteFailed = false;
  const LONG width = static_cast<LONG>(GetWidth());
  const LONG height = static_cast<LONG>(GetHeight());
  WriteHeader(f);
  WriteComment(f);

  auto tile = std::make_unique<PxImageGIF>();
  FirstEntryOfColour firstEntry;
  const bool transparent = GetTransparentIndex() >= 0;
  const RGBQUAD transparentColour = GetTransparentColor();
  for (LONG y = 0; y < height; y += kTileHeight) {
    for (LONG x = 0; x < width; x += kTileWidth) {
      const LONG w = std::min<LONG>(kTileWidth, width - x);
      const LONG h = std::min<LONG>(kTileHeight, height - y);
      if (LONG(tile->GetWidth()) != w || LONG(tile->GetHeight()) != h) {
        if (!tile->Create(DWORD(w), DWORD(h), 8, 0)) {
          SetLastError(tile->GetLastError());
          return false;
        }
      }
      if (transparent) {
        tile->SetTransparentIndex(0);
        tile->SetPaletteColor(0, transparentColour);
      }
      // Entries first, then the pixels: each takes the first entry of its colour.
      for (LONG j = 0; j < h; ++j)
        for (LONG k = 0; k < w; ++k)
          tile->SetPaletteColor(static_cast<BYTE>(1 + k + kTileWidth * j),
                                GetPixelColor(x + k, height - y - h + j, false));
      // Each colour has an exact entry, so the nearest one is the first entry of
      // that colour: a table built once per tile instead of a search per pixel.
      firstEntry.Build(tile->GetPalette(), tile->GetNumColors());
      for (LONG j = 0; j < h; ++j)
        for (LONG k = 0; k < w; ++k)
          tile->SetPixelIndex(k, j, firstEntry.Find(GetPixelColor(x + k, height - y - h + j, false)));
      tile->SetOffset(x, y);
      tile->WriteControlExtension(f);
      tile->WriteImage(f, true);
      if (tile->m_WriteFailed) m_WriteFailed = true;
    }
  }
  PutByte(f, 0x3B);
  return FinishWrite(f);
}
