// Writes small seed files for the fuzz targets whose formats the fetched
// test data lacks, one folder per target under the folder given:
//
//   make_seeds <folder>    ->  <folder>/fuzz_pcx/..., <folder>/fuzz_project/...
//
// Pictures come from the library's own encoders, metafiles and the camera
// raw file from the tests' fixtures, projects from the project writer. Every
// picture and project is read back before it is kept, so a seed is a file
// its target takes in whole. fuzz_decode_any gets every picture as well.
// Status 1 when a target is left without seeds.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "chromela/doc/archive.h"
#include "chromela/doc/projectfile.h"
#include "imagelib/core/pximage.h"
#include "imagelib/regions/pxarea.h"
#include "support/dngfixture.h"
#include "support/metafilefixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class SeedFolder {
 public:
  explicit SeedFolder(std::filesystem::path root) : m_root(std::move(root)) {}

  void Put(const std::string& target, const std::string& name, const Bytes& data) {
    const std::filesystem::path dir = m_root / target;
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "make_seeds: cannot write %s\n", (dir / name).c_str());
      return;
    }
    ++m_counts[target];
  }

  // A picture file for its own target and for type-0 decoding.
  void PutPicture(const std::string& target, const std::string& name, const Bytes& data) {
    Put(target, name, data);
    Put("fuzz_decode_any", name, data);
  }

  // Every target asked for that got nothing is named; true when there is none.
  bool AllHaveSeeds(std::initializer_list<const char*> targets) const {
    bool all = true;
    for (const char* t : targets) {
      if (m_counts.count(t) == 0) {
        std::fprintf(stderr, "make_seeds: no seeds for %s\n", t);
        all = false;
      }
    }
    return all;
  }

 private:
  std::filesystem::path m_root;
  std::map<std::string, int> m_counts;
};

// The picture's file in the given format, or nothing (with the reason on
// stderr) when the encoder refuses it or its own decoder cannot read it back.
Bytes Encoded(PxImage& img, DWORD type, const char* what) {
  BYTE* out = nullptr;
  int32_t size = 0;
  if (!img.Encode(out, size, type)) {
    std::fprintf(stderr, "make_seeds: %s not written: %s\n", what, img.GetLastError());
    return {};
  }
  Bytes data(out, out + size);
  std::free(out);
  PxImage back;
  if (!back.Decode(data.data(), DWORD(data.size()), type)) {
    std::fprintf(stderr, "make_seeds: %s does not read back: %s\n", what, back.GetLastError());
    return {};
  }
  return data;
}

// A diagonal colour ramp with a dark square, so that runs, rows and channels differ.
PxImage Colour(DWORD width, DWORD height) {
  PxImage img(width, height, 24, 0);
  for (LONG y = 0; y < LONG(height); ++y) {
    for (LONG x = 0; x < LONG(width); ++x) {
      const bool square = x >= LONG(width) / 4 && x < LONG(width) / 2 && y >= LONG(height) / 4 &&
                          y < LONG(height) / 2;
      const BYTE r = square ? 20 : BYTE(x * 255 / width);
      const BYTE g = square ? 30 : BYTE(y * 255 / height);
      img.SetPixelColor(x, y, RGBQUAD{BYTE((r + g) / 2), g, r, 0});
    }
  }
  return img;
}

// A palette picture of the given depth: stripes through every palette entry.
PxImage Indexed(DWORD width, DWORD height, DWORD bpp, bool grey = false) {
  PxImage img(width, height, bpp, 0);
  const int colours = 1 << bpp;
  if (grey) {
    img.SetGrayPalette();
  } else {
    for (int i = 0; i < colours; ++i)
      img.SetPaletteColor(BYTE(i), BYTE(i * 37), BYTE(255 - i * 11), BYTE(i * 5));
  }
  for (LONG y = 0; y < LONG(height); ++y)
    for (LONG x = 0; x < LONG(width); ++x) img.SetPixelIndex(x, y, BYTE((x + 3 * y) % colours));
  return img;
}

void PutEncoded(SeedFolder& seeds, const std::string& target, const std::string& name,
                PxImage&& img, DWORD type) {
  const Bytes data = Encoded(img, type, name.c_str());
  if (!data.empty()) seeds.PutPicture(target, name, data);
}

void MakePictures(SeedFolder& seeds) {
  // Odd widths leave part of a byte at every row's end.
  PutEncoded(seeds, "fuzz_pcx", "colour.pcx", Colour(13, 7), PX_TYPE_PCX);
  PxImage withAlpha = Colour(7, 4);
  withAlpha.AlphaCreate();
  for (LONG x = 0; x < 7; ++x) withAlpha.AlphaSetPixel(x, 1, BYTE(x * 30));
  PutEncoded(seeds, "fuzz_pcx", "alpha.pcx", std::move(withAlpha), PX_TYPE_PCX);
  for (DWORD bpp : {1u, 4u, 8u})
    PutEncoded(seeds, "fuzz_pcx", "indexed" + std::to_string(bpp) + ".pcx", Indexed(13, 7, bpp), PX_TYPE_PCX);

  PutEncoded(seeds, "fuzz_wbmp", "mono.wbmp", Indexed(13, 7, 1, true), PX_TYPE_WBMP);
  PutEncoded(seeds, "fuzz_wbmp", "row.wbmp", Indexed(130, 1, 1, true), PX_TYPE_WBMP);

  PutEncoded(seeds, "fuzz_ska", "indexed8.ska", Indexed(13, 7, 8), PX_TYPE_SKA);
  PutEncoded(seeds, "fuzz_ska", "indexed4.ska", Indexed(9, 5, 4), PX_TYPE_SKA);

  // The JPEG-2000 family target finds the format from the data.
  const struct {
    DWORD type;
    const char* suffix;
    bool colour;  // PGX holds grey only
  } family[] = {{PX_TYPE_JP2, "jp2", true}, {PX_TYPE_JPC, "jpc", true}, {PX_TYPE_PGX, "pgx", false},
                {PX_TYPE_PNM, "pnm", true}, {PX_TYPE_RAS, "ras", true}};
  for (const auto& f : family) {
    if (f.colour) PutEncoded(seeds, "fuzz_jas", std::string("colour.") + f.suffix, Colour(13, 7), f.type);
    PutEncoded(seeds, "fuzz_jas", std::string("grey.") + f.suffix, Indexed(9, 5, 8, true), f.type);
  }
}

void MakeMetafiles(SeedFolder& seeds) {
  seeds.PutPicture("fuzz_wmf", "placeable.wmf", testsupport::MakeWmf({}));
  testsupport::WmfLayout offset;
  offset.left = -720;
  offset.top = 360;
  offset.right = 2160;
  offset.bottom = 1800;
  seeds.PutPicture("fuzz_wmf", "offset.wmf", testsupport::MakeWmf(offset));
  seeds.PutPicture("fuzz_wmf", "enhanced.emf", testsupport::MakeEmf({}));
}

void MakeCameraRaw(SeedFolder& seeds) {
  testsupport::DngSpec spec;
  spec.value = [](uint32_t x, uint32_t y) { return uint16_t((x * 97 + y * 131) % 4096); };
  const Bytes dng = testsupport::WriteDng(spec);
  PxImage back;
  if (dng.empty() || !back.Decode(const_cast<BYTE*>(dng.data()), DWORD(dng.size()), PX_TYPE_RAW)) {
    std::fprintf(stderr, "make_seeds: the DNG file does not read back: %s\n", back.GetLastError());
    return;
  }
  seeds.Put("fuzz_decode_any", "shot.dng", dng);
  // The raw target takes the interpolation from a byte ahead of the file.
  for (BYTE quality = 0; quality < 4; ++quality) {
    Bytes seed{quality};
    seed.insert(seed.end(), dng.begin(), dng.end());
    seeds.Put("fuzz_raw", "shot-" + std::to_string(quality) + ".dng", seed);
  }
}

// A small kit: a six-by-four source cut into two regions with their
// outlines, a 4-bit effect picture, and a sheet when asked for.
Bytes SmallProject(bool withSheet) {
  PxImage source = Colour(6, 4);
  PxArea** regions = new PxArea*[2];
  for (int half = 0; half < 2; ++half) {
    auto* area = new PxArea;
    const LONG left = half * 3;
    area->m_Color = source.GetPixelColor(left, 0);
    for (LONG y = 0; y < 4; ++y)
      for (LONG x = left; x < left + 3; ++x) area->GetAreaPtList().push_back({x, y});
    area->GetEdgeList() = {{{left, 0}, {left + 2, 0}, {left + 2, 3}, {left, 3}, {-1, -1}, {left, 0}}};
    area->SetCenter({left + 1, 1}, 1);
    regions[half] = area;
  }
  source.SetAreaList(regions, 2);

  PxImage effect(6, 4, 4, 0);
  for (BYTE i = 0; i < 16; ++i) effect.SetPaletteColor(i, BYTE(i * 7), BYTE(i * 5), BYTE(i * 3));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 6; ++x) effect.SetPixelIndex(x, y, BYTE(x < 3 ? 1 : 2));
  effect.SetClrImportant(3);
  effect.SetPaletteUsedClrCount(3);

  PxImage sheet(6, 4, 24, 0);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 6; ++x)
      sheet.SetPixelColor(x, y, x == 2 || y == 0 ? RGBQUAD{0, 0, 0, 0} : RGBQUAD{255, 255, 255, 0});

  ProjectSettings settings{0x00112233, 30, 6, 0x00445566, 40, 12, 70, 150, 300, 200, 24, 8, 5, 30, 64, 48};
  CArchiveWriter ar;
  std::string error;
  ProjectContents back;
  if (!WriteProject(source, effect, withSheet ? &sheet : nullptr, settings, ar, error) ||
      !ReadProject(ar.Data(), back, error)) {
    std::fprintf(stderr, "make_seeds: the project does not read back: %s\n", error.c_str());
    return {};
  }
  return ar.Data();
}

void MakeProjects(SeedFolder& seeds) {
  for (bool withSheet : {false, true}) {
    const Bytes data = SmallProject(withSheet);
    if (!data.empty()) seeds.Put("fuzz_project", withSheet ? "kit-sheet.Cro" : "kit.Cro", data);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  SeedFolder seeds(argv[1]);
  MakePictures(seeds);
  MakeMetafiles(seeds);
  MakeCameraRaw(seeds);
  MakeProjects(seeds);
  return seeds.AllHaveSeeds({"fuzz_pcx", "fuzz_wbmp", "fuzz_ska", "fuzz_jas", "fuzz_wmf", "fuzz_raw",
                             "fuzz_project", "fuzz_decode_any"})
             ? 0
             : 1;
}
