#pragma once
// The palette model: an ordered list of 4-byte colour entries (blue, green,
// red, reserved) with the name and depth of the built-in palette loaded
// last. Plain C++; the grid widget embeds one and forwards to it.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pigmenta/pigmentaexport.h"
#include "platform/pxtypes.h"

class PIGMENTA_EXPORT CColorPalette {
 public:
  // Starts as the 256-colour standard palette.
  CColorPalette();
  ~CColorPalette();
  CColorPalette(const CColorPalette&) = delete;
  CColorPalette& operator=(const CColorPalette&) = delete;

  // Loads "Standard" (depth 1, 4 or 8; any other depth leaves it empty) or
  // "Pantone" (any depth). Names compare case-sensitively; any other name
  // changes nothing.
  void loadPalette(const std::string& name, int bits);
  std::string GetPaletteName() const;
  int GetColorBits() const;

  // The model's own entries (4 bytes each) and their count; NULL with a
  // count of 0 when empty. Valid until the next loadPalette, SetShowPalette
  // or AddNewColor; DeleteColor keeps it valid with one entry fewer.
  unsigned char* GetPaletteData(int& count);

  std::string GetColorNameByIndex(int index) const;
  std::string GetColorNameByValue(RGBQUAD colour) const;

  // Replaces the entries by a copy of `count` entries of `palette`, reserved
  // bytes included. A count of 0 or less, or a NULL palette, leaves it empty.
  void SetShowPalette(const RGBQUAD* palette, int count);

  // Appends the colour unless an entry has the same three colour bytes.
  // Bits 24-31 of the COLORREF are ignored.
  void AddNewColor(COLORREF colour);
  // Removes the first entry with the same three colour bytes, if any.
  void DeleteColor(COLORREF colour);

  // For each entry, in entry order, its index in the palette last set or
  // loaded, or -1 for an entry added since. Deleting keeps the others'
  // origins and a colour changed in place keeps its own, so the owner of
  // the palette can tell where each edited entry came from. Inline: the
  // program binds no more of the library than its seven members.
  const std::vector<int>& GetEntryOrigins() const { return m_Origins; }

 protected:
  void LoadStdPalette();
  void LoadPantonePalette();

 private:
  void InstallTable(std::span<const BYTE> table);
  // Frees the entries, then copies `count` 4-byte entries in.
  void Replace(const void* entries, int count);
  int FindColor(COLORREF colour) const;

  std::unique_ptr<RGBQUAD[]> m_pPaletteData;
  std::vector<std::string> m_ColorNames;  // no operation fills it: names stay empty
  std::vector<int> m_Origins;             // one per entry
  int m_nColorCount = 0;
  int m_nColorBits = 8;
  std::string m_strPaletteName;
};
