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

std::string GetImageTypeDescription(int type) {
  for (const ImageFormatRow& row : kRows)
    if (row.type == type) return row.description;
  return {};
}
