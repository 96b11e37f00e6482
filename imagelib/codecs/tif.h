#pragma once
// TIFF pictures through libtiff, one page or several.

#include <cstdarg>
#include <memory>

#include "imagelib/core/pximage.h"

class PxFile;
struct tiff;  // libtiff's handle

class PxImageTIF : public PxImage {
 public:
  PxImageTIF() : PxImage(PX_TYPE_TIF) {}
  ~PxImageTIF() override;
  PxImageTIF(const PxImageTIF&) = delete;
  PxImageTIF& operator=(const PxImageTIF&) = delete;

  bool Decode(PxFile* hFile);
  // With bAppend the page is added to a file that stays open in this object
  // until a page is written without it, an encode fails or the object goes.
  bool Encode(PxFile* hFile, bool bAppend = false);
  bool Encode(PxFile* hFile, PxImage** pImages, int nPageCount);

  // A handle reading the stream from its current position, errors going to
  // this picture's last-error text; null when it is no TIFF.
  tiff* OpenForReading(PxFile* hFile);
  void CloseTiff(tiff* tif);

  // Copies `rows` runs of `cols` bytes, skipping outSkip and inSkip more
  // bytes after each run.
  static void TileToStrip(BYTE* out, const BYTE* in, DWORD rows, DWORD cols, DWORD outSkip,
                          DWORD inSkip);
  // One byte per sample of `bits` bits (1 to 64): narrow samples keep their
  // value, wider ones their top 8 bits. Reads up to 8 bytes past the last
  // sample's first byte; the caller's buffer has that slack.
  static void ExpandBits(BYTE* out, const BYTE* in, DWORD count, DWORD bits);
  // Blue, green, red of palette entry i for each index of `bits` bits (9 to
  // 24); the palette holds 2^bits entries. Same slack as ExpandBits.
  static void ExpandPaletteBits(BYTE* out, const BYTE* in, DWORD count, DWORD bits,
                                const RGBQUAD* palette);

  // Where libtiff's callbacks find the stream: offsets count from `base`, the
  // position the stream had when the handle was opened. A handle for reading
  // sees the stream through a copy in memory (libtiff's mapping), since some
  // of libtiff's readers fail on uncompressed tiles without one.
  struct StreamBinding {
    PxFile* file = nullptr;
    long base = 0;
    std::unique_ptr<BYTE[]> copy;
  };

 private:
  bool EncodeBody(tiff* tif, bool multipage, int page, int pagecount);
  // Opens a handle on the stream with this picture's error handlers.
  tiff* OpenStream(PxFile* hFile, const char* mode);
  bool DecodePage(tiff* tif);
  // Turns and mirrors a page read row by row from the top into the way the
  // orientation tag says it is shown.
  void TurnToOrientation(int orientation);
  void CloseKept();
  static int TakeError(tiff*, void* user, const char* module, const char* fmt, va_list ap);
  static int DropWarning(tiff*, void* user, const char* module, const char* fmt, va_list ap);

  StreamBinding m_Stream;
  tiff* m_Kept = nullptr;   // file kept open between appended pages
  bool m_MultiPage = false;
  int m_PageCount = 0;
  bool m_LibraryErrorSeen = false;
};
