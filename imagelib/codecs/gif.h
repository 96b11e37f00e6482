#pragma once
// GIF pictures and animations: a decoder with its own buffered reader and
// variable-width LZW, composition of a frame onto the logical screen, and an
// encoder with three coders (LZW, uncompressed, run-length). True-colour
// pictures are written as a mosaic of 17 x 15 frames with local palettes and
// put back together when read.

#include <cstdint>

#include "imagelib/core/pximage.h"

class PxFile;
class PxRowIterator;

class PxImageGIF : public PxImage {
 public:
  PxImageGIF();

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);
  bool Encode(PxFile* hFile, PxImage** pImages, int nPageCount, bool bLocalColorMap = false,
              bool bLocalDispMeth = false);

  void SetLoopCount(int loops) { m_LoopCount = loops; }
  int GetLoopCount() const { return m_LoopCount; }
  // Copy at most 255 characters; a null text or buffer does nothing.
  void SetCommentText(const char* text);
  void GetCommentText(char* buffer) const;

 protected:
  // File structures, fields in host order.
  struct ScreenDescriptor {
    char signature[6];
    WORD width;
    WORD height;
    BYTE packed;
    BYTE background;
    BYTE aspect;
  };
  struct ColourTable {
    int size = 0;  // entries
    BYTE rgb[256 * 3] = {};
  };
  struct ImageDescriptor {
    WORD left;
    WORD top;
    WORD width;
    WORD height;
    BYTE packed;
  };
  struct GraphicControl {
    BYTE flags;
    WORD delay;
    BYTE transparent;
  };

  // ---------------------------------------------------------------- decoder
  bool ReadExtension(PxFile* hFile);
  // Next byte of the image data, or -1 when the data is exhausted.
  int NextByte(PxFile* hFile);
  // 0 or -1 (the line fell outside the picture).
  int PutLine(PxRowIterator* iter, BYTE* line, int n);
  void InitLzwDecoder(int minCodeSize);
  // A code, or a negative value when the data is exhausted.
  int NextCode(PxFile* hFile);
  // 0 normally, negative for bad arguments or a line outside the picture.
  int DecodeLzw(PxFile* hFile, PxRowIterator* iter, int lineWidth, int& badCodes);
  int CountFrames(PxFile* hFile, ColourTable& table, ScreenDescriptor& screen);
  long FindNextImage(PxFile* hFile, long position);
  // Whether the line writer has written row `row` (from the top) of this frame.
  bool RowWritten(int64_t row) const;
  // Paints `frame` onto this picture at the descriptor's place; with
  // `skipUnwritten`, the rows the frame's data never reached are left out.
  void MixFrame(const PxImageGIF& frame, const ImageDescriptor& desc, bool skipUnwritten);

  // ---------------------------------------------------------------- encoder
  bool WriteHeader(PxFile* hFile);
  void WriteControlExtension(PxFile* hFile);
  void WriteLoopExtension(PxFile* hFile);
  void WriteComment(PxFile* hFile);
  void WriteImage(PxFile* hFile, bool localPalette);
  bool EncodeTrueColour(PxFile* hFile);
  void PutWord(PxFile* hFile, WORD w);
  // Every write goes through here, so that a short write is never missed.
  void WriteBytes(PxFile* hFile, const void* bytes, unsigned int n);
  void PutByte(PxFile* hFile, BYTE b) { WriteBytes(hFile, &b, 1); }
  // Ends an encode: false with "Write Error in GIF file" after any failed write.
  bool FinishWrite(PxFile* hFile);

  int NextPixel();
  // Sets the code writer of the raw and LZW coders to its starting state.
  void StartCodes(int initWidth, PxFile* hFile);
  void CompressRaw(int initWidth, PxFile* hFile);
  void CompressLzw(int initWidth, PxFile* hFile);
  void CompressRle(int initWidth, PxFile* hFile);
  void OutputCode(int code);
  void OutputByte(BYTE c);
  void FlushBlock();
  void ClearHashTable();

  struct RleState;
  void RleFlush(RleState& s);
  void RleOutputPlain(RleState& s, int code);
  void RleOutput(RleState& s, int code);
  void RleBlockOut(RleState& s, BYTE c);
  void RleWriteBlock(RleState& s);
  void RleReset(RleState& s);
  void RleResetClear(RleState& s);
  void RleFlushFromClear(RleState& s, int count);
  void RleFlushClearOrRepeat(RleState& s, int count);
  void RleFlushWithTable(RleState& s, int count);
  static unsigned int RleIsqrt(unsigned int x);
  static unsigned int RleTriangleCost(unsigned int count, unsigned int limit);

  // ------------------------------------------------------------------ state
  GraphicControl m_Control{};
  char m_Comment[256] = {};
  int m_LoopCount = 0;
  // Set once a control extension asks for the screen before the frame back
  // (disposal 3): only then does the decoder keep a screen to go back to.
  bool m_RestoreSeen = false;

  // Byte reader.
  static constexpr int kBufferSize = 16384;
  BYTE m_Buffer[kBufferSize] = {};
  int m_BufferCount = 0;
  int m_BufferIndex = kBufferSize;

  // Line writer.
  bool m_Interlaced = false;
  int m_RowPosition = 0;
  int m_RowStep = 8;
  int m_FrameHeight = 0;
  int m_Pass = 0;
  int64_t m_RowsWritten = 0;  // lines the writer put into the frame

  // LZW decoder.
  int m_CodeWidth = 0;
  int m_ClearCode = 0;
  int m_EndCode = 0;
  int m_FirstFree = 0;
  int m_NextFree = 0;
  int m_WidthLimit = 0;
  int m_BlockBytesLeft = 0;
  int m_BitsLeft = 0;
  int m_CurrentByte = 0;
  BYTE m_Block[256] = {};
  int m_BlockPosition = 0;
  BYTE m_Stack[4096] = {};
  BYTE m_Suffix[4096] = {};
  WORD m_Prefix[4096] = {};

  // Pixel cursor of the encoder.
  LONG m_CursorX = 0;
  LONG m_CursorY = 0;
  int64_t m_PixelsLeft = 0;

  // Code output of the uncompressed and LZW coders.
  int m_OutWidth = 0;
  int m_OutInitWidth = 0;
  int m_OutLimit = 0;
  int m_OutFree = 0;
  bool m_OutClear = false;
  int m_OutClearCode = 0;
  int m_OutEndCode = 0;
  uint32_t m_Accumulator = 0;
  int m_AccumulatorBits = 0;
  BYTE m_OutBlock[256] = {};
  int m_OutBlockCount = 0;
  PxFile* m_Out = nullptr;
  bool m_WriteFailed = false;

  // LZW hash.
  static constexpr int kHashSize = 5003;
  int32_t m_HashKey[kHashSize] = {};
  WORD m_HashCode[kHashSize] = {};
};
