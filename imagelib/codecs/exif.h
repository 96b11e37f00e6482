#pragma once
// Marker sections of a JPEG stream: reads the camera data of an EXIF APP1
// section, a comment and the frame header into an ExifInfo, keeps the
// sections, and writes kept sections back in front of a JPEG stream.

#include <array>
#include <memory>

#include "platform/pxtypes.h"

class PxFile;

struct ExifInfo {
  char version[5];
  char cameraMake[32];
  char cameraModel[40];
  char dateTime[20];
  int height;
  int width;
  int orientation;  // 1 to 8, 0 when unknown
  int isColour;
  int process;      // SOFn marker
  int flashUsed;
  float focalLength;
  float exposureTime;
  float apertureFNumber;
  float distance;
  float ccdWidth;
  float exposureBias;
  int lightSource;
  int meteringMode;
  int exposureProgram;
  int isoEquivalent;
  int compressionLevel;
  float focalPlaneXRes;
  float focalPlaneYRes;
  float focalPlaneUnits;  // factor from count per unit to count per inch
  float xResolution;
  float yResolution;
  float resolutionUnit;   // factor from count per unit to count per inch
  float brightness;
  char comments[1000];
  BYTE* thumbnailPointer;  // inside the kept EXIF section
  unsigned thumbnailSize;
  bool isExif;
};

class PxExifReader {
 public:
  // Modes of ReadSections.
  static constexpr int kReadExif = 1;   // process EXIF and comment sections
  static constexpr int kReadImage = 2;  // keep the data after the start of scan
  static constexpr int kMaxSections = 20;
  // Section type of the data after the start of scan.
  static constexpr int kImageData = 0x123;

  struct Section {
    std::unique_ptr<BYTE[]> data;  // the two length bytes, then the body
    int type = 0;                  // marker
    unsigned size = 0;             // bytes of data
  };

  // Fills `info`, or a zeroed structure of its own when it is null.
  explicit PxExifReader(ExifInfo* info = nullptr);
  ~PxExifReader();
  PxExifReader(const PxExifReader&) = delete;
  PxExifReader& operator=(const PxExifReader&) = delete;

  bool ReadSections(PxFile* hFile, int mode);
  // body: the section after its length field; size: the length field.
  bool ProcessExif(BYTE* body, unsigned size);
  bool ProcessDirectory(BYTE* dirStart, BYTE* offsetBase, unsigned exifLength, ExifInfo* info,
                        int nestingLevel);
  double ConvertFormat(const BYTE* value, int format) const;
  // section: the data of a section (length bytes first) of `size` bytes.
  void ProcessComment(const BYTE* section, unsigned size);
  void ProcessStartOfFrame(const BYTE* section, unsigned size, int marker);
  void KeepExifOnly();
  // Searches every kept section but the last.
  Section* FindSection(int type);
  bool WriteSections(PxFile* hFile);

  ExifInfo* GetInfo() const { return m_Info; }
  const char* GetLastError() const { return m_LastError; }
  int GetSectionCount() const { return m_SectionCount; }
  const Section& GetSection(int i) const { return m_Sections[i]; }

  static WORD ReadWordBE(const BYTE* p);
  WORD ReadWord(const BYTE* p) const;
  LONG ReadLongSigned(const BYTE* p) const;
  DWORD ReadLong(const BYTE* p) const;

 private:
  bool Fail(const char* text);
  void SetError(const char* text);
  // Keeps a new section; false when every slot is taken.
  bool AddSection(std::unique_ptr<BYTE[]> data, int type, unsigned size);
  void DropLastSection();
  // False when the walk must stop (a subdirectory link outside the data).
  bool ProcessTag(int tag, int format, BYTE* value, uint64_t byteCount, size_t dirOffset,
                  BYTE* offsetBase, unsigned exifLength, ExifInfo* info, int nestingLevel,
                  DWORD& thumbOffset, DWORD& thumbLength);

  ExifInfo* m_Info;
  std::unique_ptr<ExifInfo> m_OwnInfo;
  char m_LastError[256] = {};
  int m_ExifImageWidth = 0;
  bool m_Motorola = false;
  std::array<Section, kMaxSections> m_Sections;
  int m_SectionCount = 0;
  bool m_CommentRead = false;
  // Offset of the directory whose resolution tags count; later ones are ignored.
  int64_t m_ResolutionDirectory = -1;
};
