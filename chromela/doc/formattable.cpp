#include "chromela/doc/formattable.h"

#include <array>

namespace {

constexpr std::array<ImageFormatRow, 20> kRows{{
    {-1, true, true, "所有支持的文件类型",
     "*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;*.j2k;"
     "*.jp2;*.jbg;*.j2c;*.jpc;*.pgx;*.pnm;*.pgm;*.ppm;*.ras;*.mng;*.jng;*.ska;*.nef;*.crw;"
     "*.cr2;*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.raw;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf"},
    {1, true, true, "BMP files", "*.bmp"},
    {2, true, true, "GIF files", "*.gif"},
    {3, true, true, "JPG files", "*.jpg;*.jpeg"},
    {4, true, true, "PNG files", "*.png"},
    {17, true, true, "MNG files", "*.mng;*.jng;*.png"},
    {5, true, true, "ICO CUR files", "*.ico;*.cur"},
    {6, true, true, "TIF files", "*.tif;*.tiff"},
    {7, true, true, "TGA files", "*.tga"},
    {8, true, true, "PCX files", "*.pcx"},
    {9, true, true, "WBMP files", "*.wbmp"},
    {10, true, false, "WMF EMF files", "*.wmf;*.emf"},
    {11, true, true, "JP2 files", "*.j2k;*.jp2"},
    {12, true, true, "JPC files", "*.j2c;*.jpc"},
    {13, true, true, "PGX files", "*.pgx"},
    {15, true, true, "RAS files", "*.ras"},
    {14, true, true, "PNM files", "*.pnm;*.pgm;*.ppm"},
    {18, true, true, "SKA files", "*.ska"},
    {19, true, false, "RAW files",
     "*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.raw;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;"
     "*.orf"},
    {20, false, true, "SVG files", "*.svg"},
}};

}  // namespace

std::span<const ImageFormatRow> ImageFormatTable() { return kRows; }

namespace {

bool Usable(const ImageFormatRow& row, bool open) { return open ? row.canOpen : row.canSave; }

const ImageFormatRow* FindRow(int type) {
  for (const ImageFormatRow& row : kRows)
    if (row.type == type) return &row;
  return nullptr;
}

}  // namespace

std::vector<ImageFormatRow> UsableImageFormats(bool open) {
  std::vector<ImageFormatRow> rows;
  for (const ImageFormatRow& row : kRows)
    if (Usable(row, open)) rows.push_back(row);
  return rows;
}

int GetFilterIndexOfType(int type, bool open) {
  int index = 0;
  for (const ImageFormatRow& row : kRows) {
    if (!Usable(row, open)) continue;
    if (row.type == type) return index;
    ++index;
  }
  return -1;
}

int GetTypeOfFilterIndex(int index, bool open) {
  if (index < 0) return -1;
  for (const ImageFormatRow& row : kRows) {
    if (!Usable(row, open)) continue;
    if (index-- == 0) return row.type;
  }
  return -1;
}

std::string GetImageTypeDescription(int type) {
  const ImageFormatRow* row = FindRow(type);
  return row ? row->description : std::string();
}

std::string GetImageTypeExtensions(int type) {
  const ImageFormatRow* row = FindRow(type);
  return row ? row->extensions : std::string();
}

bool CanSaveImageType(int type) {
  const ImageFormatRow* row = FindRow(type);
  return row && row->canSave;
}

std::string GetImageTypeDefaultExtension(int type) {
  const std::string extensions = GetImageTypeExtensions(type);
  return extensions.size() > 2 ? extensions.substr(2, 3) : std::string();
}
