// PxImageGIF: reading. Frames are composed onto the logical screen with the
// disposal method of the frame before; a file of many small frames with
// local palettes and no global one is put back together as one true-colour
// picture (the mosaic the encoder writes).

#include "imagelib/codecs/gif.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imagelib/codecs/byteorder.h"
#include "imagelib/core/pixelindex.h"
#include "imagelib/core/pxfile.h"
#include "imagelib/core/rowiterator.h"

namespace {

constexpr int kMask[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                           0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

// The stack keeps room for the last push after the guarded ones.
constexpr int kStackGuard = 4094;

using byteorder::Le16;

// Colour-table entries announced by a packed byte.
int TableEntries(BYTE packed) { return 2 << (packed & 7); }

// Skips the image data of a frame that is not decoded: the code size and the
// data sub-blocks up to the empty one.
void SkipImageData(PxFile* f) {
  if (f->GetC() < 0) return;
  for (;;) {
    const long n = f->GetC();
    if (n <= 0) return;
    if (!f->Seek(n, SEEK_CUR)) return;
  }
}

// A part of the screen that a frame can touch: stored rows [y0, y1) and the
// bytes [b0, b1) of each.
struct ByteBlock {
  DWORD y0 = 0, y1 = 0, b0 = 0, b1 = 0;
  bool Empty() const { return y0 >= y1 || b0 >= b1; }
};

// The block of `screen` that MixFrame may change for a frame at (left, top)
// of width x height.
ByteBlock FrameBlock(const PxImage& screen, LONG left, LONG top, LONG width, LONG height) {
  const int64_t h = screen.GetHeight(), w = screen.GetWidth(), bpp = screen.GetBpp();
  const int64_t ymin = std::max<int64_t>(0, h - top - height), ymax = std::min<int64_t>(h, h - top);
  const int64_t xmin = std::max<int64_t>(0, left), xmax = std::min<int64_t>(w, int64_t{left} + width);
  if (ymin >= ymax || xmin >= xmax) return {};
  return {DWORD(ymin), DWORD(ymax), DWORD(xmin * bpp / 8), DWORD((xmax * bpp + 7) / 8)};
}

// Where row `row` (from the top) of an interlaced frame of `height` rows
// comes in the order the rows are sent: every 8th row from 0, every 8th
// from 4, every 4th from 2, every 2nd from 1.
int64_t InterlacedPosition(int64_t row, int64_t height) {
  const int64_t pass0 = (height + 7) / 8, pass1 = (height + 3) / 8, pass2 = (height + 1) / 4;
  if (row % 8 == 0) return row / 8;
  if (row % 8 == 4) return pass0 + row / 8;
  if (row % 4 == 2) return pass0 + pass1 + row / 4;
  return pass0 + pass1 + pass2 + row / 2;
}

bool Overlap(const ByteBlock& a, const ByteBlock& b) {
  return a.y0 < b.y1 && b.y0 < a.y1 && a.b0 < b.b1 && b.b0 < a.b1;
}

// Sets the pixels [x0, x1) of a row of 1, 4 or 8 bits to index 0.
void ZeroIndices(BYTE* row, DWORD bpp, LONG x0, LONG x1) {
  const LONG perByte = bpp == 1 ? 8 : bpp == 4 ? 2 : 1;
  LONG x = x0;
  for (; x < x1 && x % perByte; ++x) WriteIndex(row, bpp, x, 0);
  const LONG whole = (x1 - x) / perByte;
  if (whole > 0) std::memset(row + x / perByte, 0, size_t(whole));
  for (x += std::max<LONG>(whole, 0) * perByte; x < x1; ++x) WriteIndex(row, bpp, x, 0);
}

// The byte PxImage::Clear fills the rows with.
BYTE FillByte(DWORD bpp, BYTE value) {
  if (bpp == 1 && value) return 255;
  if (bpp == 4) return static_cast<BYTE>((value & 15) * 17);
  return value;
}

// What the disposal methods need of the screen between frames, so that the
// screen is neither copied nor cleared whole for every frame. Without a
// restore point (no frame goes back to one) it only knows where to clear.
//
// The screen holds `m_Fill` in every byte outside the blocks in `m_Painted`.
// The restore point (the screen after the last frame whose disposal keeps
// it) is either the screen with the `m_Saved` blocks written back, newest
// first, or, once the screen was cleared under it, the whole rows in
// `m_Rows`, which hold `m_RowsFill` outside `m_RowsPainted`.
class ScreenHistory {
 public:
  // The screen has just been cleared whole with `fill`.
  void Start(PxImage& screen, bool restorePoint, BYTE fill) {
    m_RestorePoint = restorePoint;
    m_Fill = fill;
    m_Painted.clear();
    Keep(screen);
  }

  bool HasRestorePoint() const { return m_RestorePoint; }

  // Whether every byte of `block` on the screen is `value`.
  bool Holds(const ByteBlock& block, BYTE value) const {
    if (m_Fill != value) return false;
    for (const ByteBlock& b : m_Painted)
      if (Overlap(b, block)) return false;
    return true;
  }

  // The screen as it stands becomes the restore point.
  void Keep(const PxImage& screen) {
    m_PaletteSize = std::min<DWORD>(screen.GetNumColors(), 256);
    if (m_PaletteSize) std::memcpy(m_Palette, screen.GetPalette(), m_PaletteSize * sizeof(RGBQUAD));
    m_Whole = false;
    m_Saved.clear();
    m_Rows.clear();
    m_RowsPainted.clear();
  }

  // Before a frame paints `block`: keeps what the restore point needs of it,
  // unless the frame's own disposal makes the painted screen the next one.
  bool BeforePaint(const PxImage& screen, const ByteBlock& block, bool keeps) {
    if (keeps || !m_RestorePoint || m_Whole || block.Empty()) return true;
    return Save(screen, block);
  }

  bool AfterPaint(const ByteBlock& block) {
    if (block.Empty()) return true;
    try {
      m_Painted.push_back(block);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  // Disposal 2: the screen cleared with `value`, without its alpha plane.
  bool Clear(PxImage& screen, BYTE value) {
    const BYTE fill = FillByte(screen.GetBpp(), value);
    if (m_RestorePoint && !m_Whole) {
      if (fill == m_Fill) {
        for (const ByteBlock& b : m_Painted)
          if (!Save(screen, b)) return false;
      } else if (!SaveWhole(screen)) {
        return false;
      }
    }
    if (fill == m_Fill) {
      for (const ByteBlock& b : m_Painted)
        for (DWORD y = b.y0; y < b.y1; ++y) std::memset(screen.GetBits(y) + b.b0, fill, b.b1 - b.b0);
    } else {
      screen.Clear(value);
      m_Fill = fill;
    }
    m_Painted.clear();
    screen.AlphaDelete();
    return true;
  }

  // Disposal 3: back to the restore point, with its palette, and an alpha
  // plane from the rows when that palette is the 8-bit grey ramp.
  bool Restore(PxImage& screen) {
    if (!m_Whole) {
      for (auto s = m_Saved.rbegin(); s != m_Saved.rend(); ++s) {
        const DWORD n = s->at.b1 - s->at.b0;
        const BYTE* from = s->bytes.data();
        for (DWORD y = s->at.y0; y < s->at.y1; ++y, from += n)
          std::memcpy(screen.GetBits(y) + s->at.b0, from, n);
        if (!AfterPaint(s->at)) return false;
      }
      m_Saved.clear();
    } else {
      const size_t rowBytes = screen.GetRowBytes();
      if (m_Fill == m_RowsFill) {
        auto copy = [&](const ByteBlock& b) {
          for (DWORD y = b.y0; y < b.y1; ++y)
            std::memcpy(screen.GetBits(y) + b.b0, m_Rows.data() + y * rowBytes + b.b0, b.b1 - b.b0);
        };
        for (const ByteBlock& b : m_Painted) copy(b);
        for (const ByteBlock& b : m_RowsPainted) copy(b);
      } else {
        std::memcpy(screen.GetBits(0), m_Rows.data(), m_Rows.size());
      }
      m_Fill = m_RowsFill;
      try {
        m_Painted = m_RowsPainted;
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    screen.SetPalette(m_Palette, m_PaletteSize);
    screen.AlphaDelete();
    screen.AlphaSetFromGray(screen);
    return true;
  }

 private:
  struct SavedBlock {
    ByteBlock at;
    std::vector<BYTE> bytes;
  };

  bool Save(const PxImage& screen, const ByteBlock& b) {
    try {
      // Filled by the copy alone: a block may be the whole screen.
      SavedBlock s{b, {}};
      s.bytes.reserve(size_t(b.y1 - b.y0) * (b.b1 - b.b0));
      for (DWORD y = b.y0; y < b.y1; ++y)
        s.bytes.insert(s.bytes.end(), screen.GetBits(y) + b.b0, screen.GetBits(y) + b.b1);
      m_Saved.push_back(std::move(s));
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  // Puts the restore point's whole rows aside, before the screen is cleared under it.
  bool SaveWhole(const PxImage& screen) {
    const size_t rowBytes = screen.GetRowBytes();
    try {
      m_Rows.assign(screen.GetBits(0), screen.GetBits(0) + rowBytes * screen.GetHeight());
      m_RowsPainted = m_Painted;
      for (const SavedBlock& s : m_Saved) m_RowsPainted.push_back(s.at);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (auto s = m_Saved.rbegin(); s != m_Saved.rend(); ++s) {
      const DWORD n = s->at.b1 - s->at.b0;
      const BYTE* from = s->bytes.data();
      for (DWORD y = s->at.y0; y < s->at.y1; ++y, from += n)
        std::memcpy(m_Rows.data() + y * rowBytes + s->at.b0, from, n);
    }
    m_Saved.clear();
    m_RowsFill = m_Fill;
    m_Whole = true;
    return true;
  }

  bool m_RestorePoint = false;
  BYTE m_Fill = 0;
  std::vector<ByteBlock> m_Painted;
  RGBQUAD m_Palette[256] = {};
  DWORD m_PaletteSize = 0;
  bool m_Whole = false;
  std::vector<SavedBlock> m_Saved;
  std::vector<BYTE> m_Rows;
  BYTE m_RowsFill = 0;
  std::vector<ByteBlock> m_RowsPainted;
};

// PxImage::Clear(value), except in the stored rows where `unwritten` holds,
// whose pixels from xmin to xmax are left at index 0: what painting the
// rows of a frame that its data never reached makes of them.
template <class Unwritten>
void ClearAround(PxImage& screen, BYTE value, const ByteBlock& block, LONG xmin, LONG xmax,
                 Unwritten unwritten) {
  const DWORD bpp = screen.GetBpp();
  const BYTE fill = FillByte(bpp, value);
  const BYTE index = bpp == 8 ? fill : static_cast<BYTE>(fill >> (8 - bpp));
  const size_t rowBytes = screen.GetRowBytes();
  for (DWORD y = 0; y < screen.GetHeight(); ++y) {
    BYTE* row = screen.GetBits(y);
    if (y < block.y0 || y >= block.y1 || !unwritten(y)) {
      std::memset(row, fill, rowBytes);
      continue;
    }
    std::memset(row, fill, block.b0);
    std::memset(row + block.b1, fill, rowBytes - block.b1);
    // Pixels beside the frame in the bytes they share with it.
    for (LONG x = LONG(int64_t{block.b0} * 8 / bpp); x < xmin; ++x) WriteIndex(row, bpp, x, index);
    for (LONG x = xmax; x < LONG(int64_t{block.b1} * 8 / bpp); ++x) WriteIndex(row, bpp, x, index);
  }
}

}  // namespace

PxImageGIF::PxImageGIF() : PxImage(PX_TYPE_GIF) {
  m_Info.DisposalMethod = 0;
  m_LoopCount = 0;
  m_Comment[0] = 0;
}

void PxImageGIF::SetCommentText(const char* text) {
  if (!text) return;
  const size_t n = strnlen(text, 255);
  std::memcpy(m_Comment, text, n);
  m_Comment[n] = 0;
}

void PxImageGIF::GetCommentText(char* buffer) const {
  if (!buffer) return;
  const size_t n = strnlen(m_Comment, 255);
  std::memcpy(buffer, m_Comment, n);
  buffer[n] = 0;
}

// ------------------------------------------------------------- byte reader

int PxImageGIF::NextByte(PxFile* f) {
  if (m_BufferIndex > kBufferSize - 2) {
    m_BufferCount = static_cast<int>(f->Read(m_Buffer, 1, kBufferSize - 1));
    if (m_BufferCount < kBufferSize - 1) m_Buffer[m_BufferCount] = 0xFF;
    m_BufferIndex = 0;
  }
  if (m_BufferIndex >= m_BufferCount) return -1;
  return m_Buffer[m_BufferIndex++];
}

// --------------------------------------------------------------- extensions

bool PxImageGIF::ReadExtension(PxFile* f) {
  BYTE label;
  if (f->Read(&label, 1, 1) != 1) return false;
  bool ok = true;
  if (label == 0xF9) {
    BYTE size;
    if (f->Read(&size, 1, 1) != 1) return false;
    BYTE raw[4] = {};
    const unsigned got = f->Read(raw, 1, 4);
    ok = got == 4 && size == got;
    if (ok) {
      m_Control.flags = raw[0];
      m_Control.delay = Le16(raw + 1);
      m_Control.transparent = raw[3];
      m_Info.TransparentIndex = (m_Control.flags & 1) ? m_Control.transparent : -1;
      m_Info.FrameDelay = m_Control.delay;
      m_Info.DisposalMethod = static_cast<BYTE>((m_Control.flags >> 2) & 7);
      if (m_Info.DisposalMethod == 3) m_RestoreSeen = true;
    }
  } else if (label == 0xFE) {
    BYTE n;
    if (f->Read(&n, 1, 1) != 1) return false;
    const unsigned got = f->Read(m_Comment, 1, n);
    m_Comment[got] = 0;
    // An empty first sub-block is the terminator itself.
    if (got < n || n == 0) return true;
  } else if (label == 0xFF) {
    BYTE size;
    if (f->Read(&size, 1, 1) != 1 || size != 11) return false;
    BYTE id[11];
    if (f->Read(id, 1, 11) != 11) return false;
    BYTE n;
    if (f->Read(&n, 1, 1) != 1) return true;
    if (n == 0) return true;  // no data: that count was the terminator
    BYTE data[256];
    const unsigned got = f->Read(data, 1, n);
    if (got < n) return true;
    if (n > 2) m_LoopCount = data[1] + 256 * data[2];
  }
  while (ok) {
    BYTE n;
    if (f->Read(&n, 1, 1) != 1 || n == 0) break;
    if (!f->Seek(n, SEEK_CUR)) break;
  }
  return ok;
}

// ------------------------------------------------------------- line writer

int PxImageGIF::PutLine(PxRowIterator* iter, BYTE* line, int n) {
  if (!iter || !line || !IsValid()) return -1;
  const int width = static_cast<int>(GetWidth());
  const int height = static_cast<int>(GetHeight());
  const int bpp = static_cast<int>(GetBpp());
  n = std::clamp(n, 0, width);

  // Packed in place: the byte a pixel lands in never lies after the pixel.
  int bytes = n;
  if (bpp == 4) {
    for (int x = 0; x < n; ++x) {
      const BYTE v = line[x] & 0x0F;
      line[x / 2] = (x & 1) ? static_cast<BYTE>(line[x / 2] | v) : static_cast<BYTE>(v << 4);
    }
    bytes = (n + 1) / 2;
  } else if (bpp == 1) {
    for (int x = 0; x < n; ++x) {
      const BYTE v = static_cast<BYTE>((line[x] & 1) << (7 - (x & 7)));
      line[x / 8] = (x & 7) ? static_cast<BYTE>(line[x / 8] | v) : v;
    }
    bytes = (n + 7) / 8;
  }
  bytes = std::min<int>(bytes, static_cast<int>(GetRowBytes()));

  if (m_Interlaced) {
    if (m_RowPosition < 0 || m_RowPosition >= height) return -1;
    iter->SetY(height - m_RowPosition - 1);
    iter->WriteRow(line, bytes);
    ++m_RowsWritten;
    m_RowPosition += m_RowStep;
    // Passes: every 8th row from 0, every 8th from 4, every 4th from 2, every
    // 2nd from 1. A pass that starts past the last row is skipped.
    while (m_RowPosition >= height) {
      if (m_Pass++ > 0) m_RowStep /= 2;
      m_RowPosition = m_RowStep / 2;
    }
    return 0;
  }
  if (m_RowPosition >= height) return -1;
  iter->SetY(height - m_RowPosition - 1);
  iter->WriteRow(line, bytes);
  ++m_RowPosition;
  ++m_RowsWritten;
  return 0;
}

bool PxImageGIF::RowWritten(int64_t row) const {
  const int64_t position = m_Interlaced ? InterlacedPosition(row, GetHeight()) : row;
  return position < m_RowsWritten;
}

// ------------------------------------------------------------- LZW decoder

void PxImageGIF::InitLzwDecoder(int minCodeSize) {
  m_CodeWidth = minCodeSize + 1;
  m_WidthLimit = 1 << (minCodeSize + 1);
  m_ClearCode = 1 << minCodeSize;
  m_EndCode = m_ClearCode + 1;
  m_FirstFree = m_NextFree = m_ClearCode + 2;
  m_BlockBytesLeft = 0;
  m_BitsLeft = 0;
  m_BlockPosition = 0;
  std::memset(m_Stack, 0, sizeof m_Stack);
  std::memset(m_Suffix, 0, sizeof m_Suffix);
  std::memset(m_Prefix, 0, sizeof m_Prefix);
}

int PxImageGIF::NextCode(PxFile* f) {
  // 0 with a new current byte, 1 at the end of the data sub-blocks, or the
  // byte reader's negative value.
  auto fetch = [&]() -> int {
    if (m_BlockBytesLeft <= 0) {
      const int n = NextByte(f);
      if (n < 0) return n;
      if (n == 0) {
        m_BlockBytesLeft = 0;
        return 1;
      }
      for (int i = 0; i < n; ++i) {
        const int c = NextByte(f);
        if (c < 0) return c;
        m_Block[i] = static_cast<BYTE>(c);
      }
      m_BlockBytesLeft = n;
      m_BlockPosition = 0;
    }
    m_CurrentByte = m_Block[m_BlockPosition++];
    --m_BlockBytesLeft;
    return 0;
  };

  if (m_BitsLeft == 0) {
    const int r = fetch();
    if (r < 0) return r;
    if (r > 0) return m_EndCode;
    m_BitsLeft = 8;
  }
  int code = m_CurrentByte >> (8 - m_BitsLeft);
  while (m_CodeWidth > m_BitsLeft) {
    const int r = fetch();
    if (r < 0) return r;
    if (r > 0) return m_EndCode;
    code |= m_CurrentByte << m_BitsLeft;
    m_BitsLeft += 8;
  }
  m_BitsLeft -= m_CodeWidth;
  return code & kMask[m_CodeWidth];
}

int PxImageGIF::DecodeLzw(PxFile* f, PxRowIterator* iter, int lineWidth, int& badCodes) {
  badCodes = 0;
  const int size = NextByte(f);
  if (size < 0) return size;
  if (size < 2 || size > 9) return -20;
  InitLzwDecoder(size);
  if (lineWidth < 1) return -10;

  std::vector<BYTE> line;
  try {
    line.assign(static_cast<size_t>(lineWidth) + 1, 0);
  } catch (const std::bad_alloc&) {
    return -10;
  }
  int position = 0;
  int result = 0;
  // False when the line could not be written (the picture is full).
  auto emit = [&](int pixel) {
    line[static_cast<size_t>(position++)] = static_cast<BYTE>(pixel);
    if (position < lineWidth) return true;
    position = 0;
    if (!iter) return true;
    const int r = PutLine(iter, line.data(), lineWidth);
    if (r < 0) {
      result = r;
      return false;
    }
    return true;
  };

  int oldCode = 0;
  int firstChar = 0;
  int sp = 0;
  for (;;) {
    int c = NextCode(f);
    if (c < 0 || c == m_EndCode) break;  // exhausted data ends the image as the end code does
    if (c == m_ClearCode) {
      m_CodeWidth = size + 1;
      m_NextFree = m_FirstFree;
      m_WidthLimit = 1 << (size + 1);
      do {
        c = NextCode(f);
      } while (c == m_ClearCode);
      if (c < 0 || c == m_EndCode) break;
      if (c >= m_NextFree) c = 0;
      oldCode = firstChar = c;
      if (!emit(c)) return result;
      continue;
    }
    // Only the code about to be made may follow; anything beyond is damage.
    if (c > m_NextFree) {
      ++badCodes;
      break;
    }
    int k = c;
    // Without a row cursor (counting frames) only the codes matter: their
    // strings are not spelled out, as a few bytes can stand for millions of
    // pixels.
    if (iter) {
      if (k == m_NextFree) {
        k = oldCode;
        if (sp < kStackGuard) m_Stack[sp++] = static_cast<BYTE>(firstChar);
      }
      while (k >= m_FirstFree && sp < kStackGuard) {
        m_Stack[sp++] = m_Suffix[k];
        k = m_Prefix[k];
      }
      m_Stack[sp++] = static_cast<BYTE>(k);
    }
    if (m_NextFree < m_WidthLimit) {
      firstChar = k;
      m_Suffix[m_NextFree] = static_cast<BYTE>(k);
      m_Prefix[m_NextFree] = static_cast<WORD>(oldCode);
      ++m_NextFree;
      oldCode = c;
    }
    if (m_NextFree >= m_WidthLimit && m_CodeWidth < 12) {
      m_WidthLimit *= 2;
      ++m_CodeWidth;
    }
    while (sp > 0)
      if (!emit(m_Stack[--sp])) return result;
  }
  if (position > 0 && iter) result = PutLine(iter, line.data(), position);
  return result < 0 ? result : 0;
}

// ---------------------------------------------------------- frame scanning

long PxImageGIF::FindNextImage(PxFile* f, long position) {
  if (!f->Seek(position, SEEK_SET)) return -1;
  long previous = -1;
  for (;;) {
    const long c = f->GetC();
    if (c < 0) return -1;
    if (previous == 0 && c == ',') break;
    previous = c;
  }
  if (!f->Seek(-1, SEEK_CUR)) return -1;
  return f->Tell();
}

int PxImageGIF::CountFrames(PxFile* f, ColourTable& table, ScreenDescriptor& screen) {
  const long start = f->Tell();
  ColourTable local = table;
  int count = 0;
  bool previousZero = true;
  for (;;) {
    BYTE b;
    if (f->Read(&b, 1, 1) != 1) break;
    if (!previousZero && b != 0) continue;
    if (b == '!') {
      ReadExtension(f);
      continue;
    }
    if (b == ';') break;
    if (b != ',') {
      previousZero = b == 0;
      continue;
    }
    BYTE raw[9];
    if (f->Read(raw, 1, 9) != 9) break;
    const ImageDescriptor d{Le16(raw), Le16(raw + 2), Le16(raw + 4), Le16(raw + 6), raw[8]};
    if (d.width == 0 || d.height == 0) {
      if (d.packed & 0x80) f->Seek(3L * TableEntries(d.packed), SEEK_CUR);
      SkipImageData(f);
      continue;
    }
    if (screen.width == 0 && screen.height == 0) {
      screen.width = d.width;
      screen.height = d.height;
    }
    if (d.left + d.width > screen.width || d.top + d.height > screen.height) continue;
    ++count;
    if (d.packed & 0x80) {
      local.size = TableEntries(d.packed);
      f->Read(local.rgb, 3, static_cast<unsigned>(local.size));
    }
    m_Interlaced = (d.packed & 0x40) != 0;
    m_FrameHeight = d.height;
    m_RowStep = 8;
    m_RowPosition = 0;
    m_Pass = 0;
    m_BufferIndex = kBufferSize;
    const long position = f->Tell();
    int bad = 0;
    DecodeLzw(f, nullptr, d.width, bad);
    if (bad) {
      if (FindNextImage(f, position) < 0) break;
    } else {
      f->Seek(-static_cast<long>(m_BufferCount - m_BufferIndex - 1), SEEK_CUR);
    }
  }
  f->Seek(start, SEEK_SET);
  return count;
}

void PxImageGIF::MixFrame(const PxImageGIF& frame, const ImageDescriptor& d, bool skipUnwritten) {
  const LONG height = static_cast<LONG>(GetHeight());
  const LONG width = static_cast<LONG>(GetWidth());
  const LONG ymin = std::max<LONG>(0, height - d.top - d.height);
  const LONG ymax = height - d.top;
  const LONG xmin = d.left;
  const LONG xmax = std::min<LONG>(width, d.left + d.width);
  const LONG transparent = frame.GetTransparentIndex();
  // Stored row y of the screen takes frame row `d.height - 1 - (y - ymin)`,
  // counted from the top.
  auto skipped = [&](LONG y) {
    return skipUnwritten && !frame.RowWritten(int64_t{d.height} - 1 - (y - ymin));
  };
  // Where painting them is no idle work, the unwritten rows (index 0
  // throughout) are laid on a byte at a time: short data can leave a frame of
  // billions of such pixels.
  auto unwritten = [&](LONG y) {
    if (frame.RowWritten(int64_t{d.height} - 1 - (y - ymin))) return false;
    BYTE* dst = GetBits(DWORD(y));
    if (!skipUnwritten && transparent != 0 && dst) ZeroIndices(dst, GetBpp(), xmin, xmax);
    return true;
  };
  if (GetBpp() == 8 && frame.GetBpp() == 8 && xmin < xmax && frame.IsValid() && IsValid()) {
    // Byte rows on both sides: the usual case, done a row at a time.
    const bool opaque = transparent < 0 || transparent > 255;
    for (LONG y = ymin; y < ymax; ++y) {
      if (unwritten(y)) continue;
      const BYTE* src = frame.GetBits(DWORD(y - ymin));
      BYTE* dst = GetBits(DWORD(y));
      if (!src || !dst) continue;
      if (opaque) {
        std::memcpy(dst + xmin, src, size_t(xmax - xmin));
        continue;
      }
      for (LONG x = 0; x < xmax - xmin; ++x)
        if (src[x] != transparent) dst[xmin + x] = src[x];
    }
    return;
  }
  if (xmin < xmax && frame.IsValid() && IsValid() && frame.GetNumColors() && GetNumColors() &&
      LONG(frame.GetWidth()) >= xmax - xmin && LONG(frame.GetHeight()) >= ymax - ymin) {
    // Packed 1- and 4-bit rows: the indices read and written in place, row
    // by row, as the pixel accessors would inside both pictures.
    const DWORD from = frame.GetBpp(), to = GetBpp();
    // Same packing, nothing transparent and a frame starting on a byte:
    // whole bytes are copied, the pixels of a last part byte one by one.
    const bool opaque = transparent < 0 || transparent >= (LONG{1} << from);
    const bool wholeBytes = from == to && opaque && (int64_t{xmin} * to) % 8 == 0;
    const LONG copied = wholeBytes ? LONG((int64_t{xmax - xmin} * to / 8) * 8 / to) : 0;
    for (LONG y = ymin; y < ymax; ++y) {
      if (unwritten(y)) continue;
      const BYTE* src = frame.GetBits(DWORD(y - ymin));
      BYTE* dst = GetBits(DWORD(y));
      if (copied) std::memcpy(dst + int64_t{xmin} * to / 8, src, size_t(int64_t{copied} * to / 8));
      for (LONG x = copied; x < xmax - xmin; ++x) {
        const BYTE index = ReadIndex(src, from, x);
        if (index != transparent) WriteIndex(dst, to, xmin + x, index);
      }
    }
    return;
  }
  for (LONG y = ymin; y < ymax; ++y) {
    if (skipped(y)) continue;
    for (LONG x = xmin; x < xmax; ++x) {
      const BYTE index = frame.GetPixelIndex(x - xmin, y - ymin);
      if (index != transparent) SetPixelIndex(x, y, index);
    }
  }
}

// ------------------------------------------------------------------ decode

bool PxImageGIF::Decode(PxFile* f) {
  if (!f) {
    SetLastError("null file handler");
    return false;
  }
  BYTE raw[13];
  if (f->Read(raw, 1, 13) != 13 || std::memcmp(raw, "GIF8", 4) != 0) {
    SetLastError("GIF: not a GIF file");
    return false;
  }
  ScreenDescriptor screen{};
  std::memcpy(screen.signature, raw, 6);
  screen.width = Le16(raw + 6);
  screen.height = Le16(raw + 8);
  screen.packed = raw[10];
  screen.background = raw[11];
  screen.aspect = raw[12];

  if (GetEscape() == -1) {
    m_Header.biWidth = screen.width;
    m_Header.biHeight = screen.height;
    m_Info.Type = PX_TYPE_GIF;
    return true;
  }

  ColourTable global;
  global.size = TableEntries(screen.packed);
  const bool hasGlobal = (screen.packed & 0x80) != 0;
  int trueColourPoints = 0;
  if (hasGlobal) {
    f->Read(global.rgb, 3, static_cast<unsigned>(global.size));
  } else {
    ++trueColourPoints;
  }
  int firstTransparent = 0;

  m_RestoreSeen = false;
  const int frames = CountFrames(f, global, screen);
  const long blocks = f->Tell();
  m_Info.FrameCount = frames;
  // Frame 0 sees only the control extension that comes before it.
  m_Control = GraphicControl{};
  m_Info.TransparentIndex = -1;
  m_Info.FrameDelay = 0;
  m_Info.DisposalMethod = 0;
  if (m_Info.FrameNumber < 0 || m_Info.FrameNumber >= frames) {
    char text[96];
    std::snprintf(text, sizeof text, "GIF: frame %d not found, the file has %d", int(m_Info.FrameNumber),
                  frames);
    SetLastError(text);
    return false;
  }
  if (frames == 1) trueColourPoints = 0;

  auto fail = [&](const char* text) {
    SetLastError(text);
    return false;
  };

  // This picture is the screen, kept from frame to frame; each frame is read
  // into a picture of its own and painted onto it.
  std::unique_ptr<PxImageGIF> frame;
  std::unique_ptr<PxImage> trueColour;  // the mosaic being put together
  ScreenHistory history;
  bool mosaic = false;
  int previousDisposal = 0;
  int i = 0;
  bool previousZero = true;
  ColourTable local;
  // The first pass keeps a restore point only when counting the frames met
  // a disposal 3. Should this pass meet one all the same (its reading of
  // damaged data can differ from the count's), it starts again with one.
  bool restorePoint = m_RestoreSeen;
  bool again = false;
  const int points = trueColourPoints;
  // A frame costs its whole area, whatever its data holds, and a 12-bit code
  // stands for at most 4096 pixels: beyond one screen, frames may not claim
  // more pixels than the bytes read so far can code, or a few bytes of short
  // frames could cost hours.
  constexpr int64_t kPixelsPerByte = (4096 * 8 + 11) / 12;
  const int64_t screenArea = int64_t{screen.width} * screen.height;
  int64_t framesArea = 0;
  for (;;) {
    if (again) {
      again = false;
      restorePoint = true;
      f->Seek(blocks, SEEK_SET);
      m_Control = GraphicControl{};
      m_Info.TransparentIndex = -1;
      m_Info.FrameDelay = 0;
      m_Info.DisposalMethod = 0;
      trueColourPoints = points;
      mosaic = false;
      previousDisposal = 0;
      i = 0;
      previousZero = true;
      framesArea = 0;
    }
    BYTE b;
    if (f->Read(&b, 1, 1) != 1) break;
    if (GetEscape() > 0) return fail("Cancelled");
    if (!previousZero && b != 0) continue;
    if (b == '!') {
      if (!ReadExtension(f)) break;
      continue;
    }
    if (b == ';') break;
    if (b != ',') {
      previousZero = b == 0;
      continue;
    }
    BYTE desc[9];
    if (f->Read(desc, 1, 9) != 9) break;
    const ImageDescriptor d{Le16(desc), Le16(desc + 2), Le16(desc + 4), Le16(desc + 6), desc[8]};
    if (d.width == 0 || d.height == 0) {
      if (d.packed & 0x80) f->Seek(3L * TableEntries(d.packed), SEEK_CUR);
      SkipImageData(f);
      continue;
    }
    if (d.left + d.width > screen.width || d.top + d.height > screen.height) continue;
    if (i == 0 && d.width != screen.width && d.height != screen.height) ++trueColourPoints;
    if (i == 0) mosaic = trueColourPoints >= 2;

    const ColourTable* table = nullptr;
    if (d.packed & 0x80) {
      local.size = TableEntries(d.packed);
      f->Read(local.rgb, 3, static_cast<unsigned>(local.size));
      table = &local;
    } else if (hasGlobal) {
      table = &global;
    }
    const int entries = table ? table->size : global.size;
    const DWORD depth = entries <= 2 ? 1 : entries <= 16 ? 4 : 8;

    // The screen as it stands before this frame is painted.
    if (!mosaic) {
      if (i == 0) {
        // Create leaves its own text.
        if (!Create(screen.width, screen.height, depth, PX_TYPE_GIF)) return false;
        firstTransparent = m_Info.TransparentIndex;
        // The background comes once the frame's rows are read.
      } else if (previousDisposal == 2) {
        if (!history.Clear(*this, static_cast<BYTE>(firstTransparent)))
          return fail("GIF: can't keep the screen for the next frame");
      } else if (previousDisposal == 3) {
        if (!history.HasRestorePoint()) {
          again = true;
          continue;
        }
        if (!history.Restore(*this)) return fail("GIF: can't keep the screen for the next frame");
      }
    }

    if (!frame) frame = std::make_unique<PxImageGIF>();
    frame->m_Info.TransparentIndex = m_Info.TransparentIndex;
    if (!frame->Create(d.width, d.height, depth, PX_TYPE_GIF)) return fail(frame->GetLastError());
    if (table) {
      BYTE r[256], g[256], bl[256];
      for (int j = 0; j < table->size; ++j) {
        r[j] = table->rgb[3 * j];
        g[j] = table->rgb[3 * j + 1];
        bl[j] = table->rgb[3 * j + 2];
      }
      if (m_Info.TransparentIndex >= 0) {
        for (int j = table->size; j < 256; ++j) r[j] = g[j] = bl[j] = 255;
        frame->SetPalette(256, r, g, bl);
      } else {
        frame->SetPalette(static_cast<DWORD>(table->size), r, g, bl);
      }
    }

    PxRowIterator iter(frame.get());
    frame->m_BufferIndex = kBufferSize;
    frame->m_Interlaced = (d.packed & 0x40) != 0;
    frame->m_FrameHeight = d.height;
    frame->m_RowStep = 8;
    frame->m_RowPosition = 0;
    frame->m_RowsWritten = 0;
    frame->m_Pass = 0;
    const long position = f->Tell();
    int bad = 0;
    frame->DecodeLzw(f, &iter, d.width, bad);
    if (GetEscape()) return fail("Cancelled");

    const int disposal = (m_Control.flags >> 2) & 7;
    if (!mosaic) {
      const ByteBlock block = FrameBlock(*this, d.left, d.top, d.width, d.height);
      const bool keeps = disposal == 0 || disposal == 1;
      // Rows the data never reached hold index 0 in the frame. Under the
      // first frame the background (Create has set index 0 everywhere) is
      // laid around them at once, unless the screen before the frame is
      // kept to go back to.
      bool unwrittenPainted = false;
      if (i == 0) {
        const BYTE fill = FillByte(depth, m_Control.transparent);
        const LONG transparent = frame->GetTransparentIndex();
        unwrittenPainted = fill != 0 && transparent != 0 && (keeps || !restorePoint);
        if (fill != 0) {
          const LONG top = LONG(GetHeight()) - 1 - d.top;  // stored row of the frame's first row
          const LONG right = std::min<LONG>(GetWidth(), d.left + d.width);
          ClearAround(*this, m_Control.transparent, block, d.left, right,
                      [&](DWORD y) { return unwrittenPainted && !frame->RowWritten(int64_t{top} - y); });
        }
        history.Start(*this, restorePoint, fill);
      }
      if (!history.BeforePaint(*this, block, keeps))
        return fail("GIF: can't keep the screen for the next frame");
      // Painting them changes nothing where 0 is transparent or the screen
      // holds 0 already.
      MixFrame(*frame, d,
               unwrittenPainted || frame->GetTransparentIndex() == 0 || history.Holds(block, 0));
      if (!history.AfterPaint(block)) return fail("GIF: can't keep the screen for the next frame");
      SetTransparentIndex(firstTransparent);
      SetPalette(frame->GetPalette(), std::min<DWORD>(frame->GetNumColors(), 256));
    } else {
      if (!trueColour) {
        trueColour = std::make_unique<PxImage>();
        trueColour->CopyInfo(*this);
        if (!trueColour->Create(screen.width, screen.height, 24, PX_TYPE_GIF))
          return fail(trueColour->GetLastError());
      }
      m_Info.FrameNumber = frames - 1;  // every tile is needed
      // Row by row through the tile's palette (entries beyond it are black);
      // the tile lies inside the screen.
      RGBQUAD colours[256] = {};
      const DWORD entries = std::min<DWORD>(frame->GetNumColors(), 256);
      if (entries) std::memcpy(colours, frame->GetPalette(), entries * sizeof(RGBQUAD));
      const DWORD bpp = frame->GetBpp();
      const LONG sh = screen.height;
      for (LONG y = 0; y < d.height; ++y) {
        const BYTE* src = frame->GetBits(DWORD(d.height - y - 1));
        BYTE* dst = trueColour->GetBits(DWORD(sh - 1 - d.top - y)) + 3 * size_t(d.left);
        for (LONG x = 0; x < d.width; ++x, dst += 3) {
          const RGBQUAD c = colours[ReadIndex(src, bpp, x)];
          dst[0] = c.rgbBlue;
          dst[1] = c.rgbGreen;
          dst[2] = c.rgbRed;
        }
      }
    }
    previousDisposal = disposal;

    if (bad) {
      if (FindNextImage(f, position) < 0) break;
    } else {
      f->Seek(-static_cast<long>(frame->m_BufferCount - frame->m_BufferIndex - 1), SEEK_CUR);
    }
    framesArea += int64_t{d.width} * d.height;
    if (framesArea > screenArea + kPixelsPerByte * std::max<int64_t>(0, f->Tell() - blocks))
      return fail("GIF: the frames claim more pixels than their data can hold");

    if (GetRetrieveAllFrames() && !mosaic) {
      if (i == 0) {
        DestroyFrames();
        m_Frames = new (std::nothrow) PxImage*[static_cast<size_t>(frames)]();
        m_Info.FrameCount = m_Frames ? frames : 0;
      }
      if (m_Frames && i < m_Info.FrameCount) {
        auto* copy = new (std::nothrow) PxImage(*this);
        if (copy) copy->SetRetrieveAllFrames(false);
        m_Frames[i] = copy;
      }
    }
    if (!mosaic && (previousDisposal == 0 || previousDisposal == 1)) history.Keep(*this);

    if (i == m_Info.FrameNumber) break;
    ++i;
  }

  if (trueColour) {
    if (m_Control.flags & 1) {
      trueColour->SetTransparentColor(frame->GetPaletteColor(m_Control.transparent));
      trueColour->SetTransparentIndex(0);
    }
    Transfer(*trueColour, true);
  }
  return true;
}
