// CQuantizer: octree colour quantisation with folding on the fly.

#include "imagelib/regions/quantizer.h"

#include <algorithm>
#include <cstring>

namespace {

// sum / count rounded to the nearest integer, at most 255.
BYTE MeanByte(uint64_t sum, uint64_t count) {
  if (count == 0) return 0;
  return static_cast<BYTE>(std::min(double(sum) / double(count) + 0.5, 255.0));
}

}  // namespace

CQuantizer::CQuantizer(UINT maxColours, UINT colourBits)
    : m_MaxColours(std::max<UINT>(maxColours, 16)),
      m_OutputColours(maxColours),
      m_ColourBits(std::min<UINT>(colourBits, 8)) {}

CQuantizer::~CQuantizer() {
  if (m_Root) DeleteTree(&m_Root);
}

BOOL CQuantizer::ProcessImage(const BYTE* dib) {
  if (!dib) return FALSE;
  BITMAPINFOHEADER header;
  std::memcpy(&header, dib, sizeof header);
  const int bitCount = header.biBitCount;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return FALSE;

  const LONG width = std::max<LONG>(header.biWidth, 0);
  const LONG height = std::max<LONG>(header.biHeight, 0);
  const size_t stride = ((size_t(bitCount) * size_t(width) + 31) / 32) * 4;
  const size_t pad = stride - (size_t(width) * size_t(bitCount) + 7) / 8;
  const BYTE* bits = dib + header.biSize + size_t(header.biClrUsed) * 4;

  auto add = [this](BYTE r, BYTE g, BYTE b, BYTE a) {
    AddColor(&m_Root, r, g, b, a, 0);
    while (m_LeafCount > m_MaxColours) ReduceTree();
  };

  if (bitCount == 24) {
    const BYTE* p = bits;
    for (LONG i = 0; i < height; ++i, p += pad)
      for (LONG j = 0; j < width; ++j, p += 3) add(p[2], p[1], p[0], 0);
    return TRUE;
  }
  const RGBQUAD* palette = reinterpret_cast<const RGBQUAD*>(dib + sizeof(BITMAPINFOHEADER));
  const UINT entries = header.biClrUsed ? header.biClrUsed : UINT{1} << bitCount;
  for (LONG i = 0; i < height; ++i)
    for (LONG j = 0; j < width; ++j) {
      const BYTE index = GetPixelIndex(j, i, bitCount, stride, bits);
      const RGBQUAD c = index < entries ? palette[index] : RGBQUAD{0, 0, 0, 0};
      add(c.rgbRed, c.rgbGreen, c.rgbBlue, c.rgbReserved);
    }
  return TRUE;
}

void CQuantizer::AddColor(OctreeNode** node, BYTE r, BYTE g, BYTE b, BYTE a, UINT level) {
  for (;;) {
    if (!*node) *node = CreateNode(level);
    OctreeNode* n = *node;
    if (n->leaf) {
      ++n->pixelCount;
      n->redSum += r;
      n->greenSum += g;
      n->blueSum += b;
      n->alphaSum += a;
      return;
    }
    const int shift = 7 - int(level);
    const int child = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
    node = &n->children[child];
    ++level;
  }
}

CQuantizer::OctreeNode* CQuantizer::CreateNode(UINT level) {
  OctreeNode* n = new OctreeNode{};
  n->leaf = level == m_ColourBits;
  if (n->leaf) {
    ++m_LeafCount;
  } else {
    n->next = m_Reducible[level];
    m_Reducible[level] = n;
  }
  return n;
}

void CQuantizer::ReduceTree() {
  if (m_ColourBits == 0) return;
  // The most recently made non-leaf of the deepest level that has one.
  UINT level = m_ColourBits - 1;
  while (level > 0 && !m_Reducible[level]) --level;
  OctreeNode* n = m_Reducible[level];
  if (!n) return;
  m_Reducible[level] = n->next;

  uint64_t r = 0, g = 0, b = 0, a = 0;
  UINT children = 0;
  for (OctreeNode*& child : n->children) {
    if (!child) continue;
    r += child->redSum;
    g += child->greenSum;
    b += child->blueSum;
    a += child->alphaSum;
    n->pixelCount += child->pixelCount;
    delete child;
    child = nullptr;
    ++children;
  }
  n->leaf = 1;
  n->redSum = r;
  n->greenSum = g;
  n->blueSum = b;
  n->alphaSum = a;
  m_LeafCount -= children - 1;
}

void CQuantizer::DeleteTree(OctreeNode** node) {
  for (OctreeNode*& child : (*node)->children)
    if (child) DeleteTree(&child);
  delete *node;
  *node = nullptr;
}

void CQuantizer::GetPaletteColors(const OctreeNode* node, RGBQUAD* table, UINT* index,
                                  UINT* counts) const {
  if (!node) return;
  if (node->leaf) {
    const uint64_t n = node->pixelCount;
    table[*index] = RGBQUAD{MeanByte(node->blueSum, n), MeanByte(node->greenSum, n),
                            MeanByte(node->redSum, n), MeanByte(node->alphaSum, n)};
    if (counts) counts[*index] = node->pixelCount;
    ++*index;
    return;
  }
  for (const OctreeNode* child : node->children) GetPaletteColors(child, table, index, counts);
}

void CQuantizer::SetColorTable(RGBQUAD* table) {
  if (!table) return;
  UINT leaves = 0;
  if (m_OutputColours >= 16) {
    GetPaletteColors(m_Root, table, &leaves, nullptr);
    return;
  }
  RGBQUAD collected[16] = {};
  UINT counts[16] = {};
  GetPaletteColors(m_Root, collected, &leaves, counts);
  const UINT n = m_OutputColours;
  if (leaves <= n) {
    std::copy(collected, collected + leaves, table);
    return;
  }
  // Fold the leaves, in palette order, into n bands weighted by pixel count.
  for (UINT j = 0; j < n; ++j) {
    uint64_t sum[4] = {}, total = 0;
    for (UINT i = j * leaves / n; i < (j + 1) * leaves / n; ++i) {
      const BYTE* c = &collected[i].rgbBlue;
      for (int k = 0; k < 4; ++k) sum[k] += uint64_t{c[k]} * counts[i];
      total += counts[i];
    }
    BYTE* out = &table[j].rgbBlue;
    for (int k = 0; k < 4; ++k) out[k] = MeanByte(sum[k], total);
  }
}

BYTE CQuantizer::GetPixelIndex(LONG x, LONG y, int bitCount, size_t stride, const BYTE* bits) {
  const BYTE* row = bits + size_t(y) * stride;
  switch (bitCount) {
    case 8:
      return row[x];
    case 4: {
      const BYTE v = row[size_t(x) * 4 / 8];
      return (x & 1) ? BYTE(v & 0x0F) : BYTE(v >> 4);
    }
    case 1:
      return BYTE((row[size_t(x) / 8] >> (7 - (x & 7))) & 1);
    default:
      return 0;
  }
}
