#pragma once
// Windows metafiles (placeable WMF) and enhanced metafiles (EMF), read only.
// The headers are read here; the drawing is the registered MetafilePlayer's.

#include <cstdint>
#include <memory>

#include "imagelib/core/metafileplayer.h"
#include "imagelib/core/pximage.h"

class PxFile;

// The 22-byte header in front of a placeable metafile, fields as stored.
struct WmfPlaceableHeader {
  DWORD key = 0;
  WORD hmf = 0;
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;
  WORD inch = 0;  // metafile units per inch
  DWORD reserved = 0;
  WORD checksum = 0;
};

// The fields of an enhanced metafile's header record that the codec reads.
struct EmfHeader {
  DWORD type = 0;
  DWORD size = 0;
  LONG boundsLeft = 0;  // device units, inclusive
  LONG boundsTop = 0;
  LONG boundsRight = 0;
  LONG boundsBottom = 0;
  DWORD signature = 0;
  DWORD bytes = 0;  // size of the whole metafile
};

class PxImageWMF : public PxImage {
 public:
  PxImageWMF() : PxImage(PX_TYPE_WMF) {}

  static constexpr DWORD kPlaceableKey = 0x9AC6CDD7;
  static constexpr DWORD kEnhancedSignature = 0x464D4520;  // " EMF"
  static constexpr LONG kSizeLimit = 4000;
  // Pixels per inch of the screen that placeable sizes are measured on.
  static constexpr LONG kScreenDpi = 96;

  bool Decode(PxFile* hFile, LONG nForceWidth = 0, LONG nForceHeight = 0);
  bool Encode(PxFile* hFile);

  // Key, checksum and units per inch as a placeable header needs them.
  static bool CheckPlaceableHeader(const WmfPlaceableHeader& header);
  // Read from the stream's position; null when the bytes are no placeable
  // metafile or the player refuses them. The header is filled once read.
  static std::unique_ptr<PlayableMetafile> LoadPlaceableAsEnhanced(PxFile* hFile,
                                                                   WmfPlaceableHeader* header);
  static std::unique_ptr<PlayableMetafile> LoadEnhanced(PxFile* hFile, EmfHeader* header);
  // At most kSizeLimit pixels a side, keeping the aspect.
  static void ShrinkToLimit(LONG& width, LONG& height);

  // Parsers of the stored headers (22 and 108 bytes); false when too short.
  static bool ParsePlaceableHeader(const BYTE* data, size_t size, WmfPlaceableHeader& header);
  static bool ParseEnhancedHeader(const BYTE* data, size_t size, EmfHeader& header);
  // The record chains as the player may receive them: every record inside
  // the data, sizes that can be walked. A standard metafile (from its 18-byte
  // header) may stop at its end record or at the end of the data; an
  // enhanced one must reach its end record.
  static bool CheckStandardRecords(const BYTE* data, size_t size);
  static bool CheckEnhancedRecords(const BYTE* data, size_t size);
};
