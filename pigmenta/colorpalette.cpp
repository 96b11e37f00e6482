#include "pigmenta/colorpalette.h"

#include <cstring>
#include <limits>
#include <new>
#include <numeric>

#include "pigmenta/builtinpalettes.h"

namespace {

RGBQUAD ToEntry(COLORREF colour) {
  return RGBQUAD{GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
}

// Allocation failures leave the model empty or unchanged instead of
// throwing out of the library.
std::unique_ptr<RGBQUAD[]> AllocateEntries(int count) {
  return std::unique_ptr<RGBQUAD[]>(new (std::nothrow) RGBQUAD[static_cast<size_t>(count)]);
}

}  // namespace

CColorPalette::CColorPalette() { loadPalette("Standard", 8); }

CColorPalette::~CColorPalette() = default;

void CColorPalette::loadPalette(const std::string& name, int bits) {
  if (name == "Standard") {
    m_nColorBits = bits;
    m_strPaletteName = name;
    LoadStdPalette();
  } else if (name == "Pantone") {
    m_nColorBits = bits;
    m_strPaletteName = name;
    LoadPantonePalette();
  }
}

std::string CColorPalette::GetPaletteName() const { return m_strPaletteName; }

int CColorPalette::GetColorBits() const { return m_nColorBits; }

unsigned char* CColorPalette::GetPaletteData(int& count) {
  count = m_nColorCount;
  return m_nColorCount > 0 ? reinterpret_cast<unsigned char*>(m_pPaletteData.get()) : nullptr;
}

std::string CColorPalette::GetColorNameByIndex(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_ColorNames.size()) return {};
  return m_ColorNames[static_cast<size_t>(index)];
}

std::string CColorPalette::GetColorNameByValue(RGBQUAD colour) const {
  for (int i = 0; i < m_nColorCount && static_cast<size_t>(i) < m_ColorNames.size(); ++i) {
    if (std::memcmp(&m_pPaletteData[i], &colour, sizeof(RGBQUAD)) == 0)
      return GetColorNameByIndex(i);
  }
  return {};
}

void CColorPalette::SetShowPalette(const RGBQUAD* palette, int count) {
  Replace(palette, palette ? count : 0);
}

void CColorPalette::AddNewColor(COLORREF colour) {
  if (FindColor(colour) >= 0) return;
  if (m_nColorCount == std::numeric_limits<int>::max()) return;
  auto data = AllocateEntries(m_nColorCount + 1);
  if (!data) return;
  try {
    m_Origins.push_back(-1);
  } catch (const std::bad_alloc&) {
    return;
  }
  if (m_nColorCount > 0)
    std::memcpy(data.get(), m_pPaletteData.get(),
                static_cast<size_t>(m_nColorCount) * sizeof(RGBQUAD));
  data[m_nColorCount] = ToEntry(colour);
  m_pPaletteData = std::move(data);
  ++m_nColorCount;
}

void CColorPalette::DeleteColor(COLORREF colour) {
  const int i = FindColor(colour);
  if (i < 0) return;
  // Shrinks in place: pointers handed out stay valid.
  std::memmove(&m_pPaletteData[i], &m_pPaletteData[i + 1],
               static_cast<size_t>(m_nColorCount - i - 1) * sizeof(RGBQUAD));
  m_Origins.erase(m_Origins.begin() + i);
  --m_nColorCount;
}

void CColorPalette::LoadStdPalette() { InstallTable(pigmenta::StandardPaletteTable(m_nColorBits)); }

void CColorPalette::LoadPantonePalette() { InstallTable(pigmenta::PantonePaletteTable()); }

void CColorPalette::InstallTable(std::span<const BYTE> table) {
  m_ColorNames.clear();
  Replace(table.data(), static_cast<int>(table.size() / sizeof(RGBQUAD)));
}

void CColorPalette::Replace(const void* entries, int count) {
  m_pPaletteData.reset();
  m_Origins.clear();
  m_nColorCount = 0;
  if (count <= 0) return;
  auto data = AllocateEntries(count);
  if (!data) return;
  try {
    m_Origins.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return;
  }
  std::iota(m_Origins.begin(), m_Origins.end(), 0);
  std::memcpy(data.get(), entries, static_cast<size_t>(count) * sizeof(RGBQUAD));
  m_pPaletteData = std::move(data);
  m_nColorCount = count;
}

// Entries match on blue, green and red; the reserved byte is not compared.
int CColorPalette::FindColor(COLORREF colour) const {
  const RGBQUAD c = ToEntry(colour);
  for (int i = 0; i < m_nColorCount; ++i) {
    const RGBQUAD& e = m_pPaletteData[i];
    if (e.rgbBlue == c.rgbBlue && e.rgbGreen == c.rgbGreen && e.rgbRed == c.rgbRed) return i;
  }
  return -1;
}
