#pragma once
// CQuantizer: chooses a palette of at most N colours for a picture by octree
// quantisation. The tree is folded while the pixels are added, so it never
// holds more than max(N, 16) leaves whatever the picture's size.
//
// Use: construct, ProcessImage once, SetColorTable once, destroy.

#include <cstdint>

#include "platform/pxtypes.h"

class CQuantizer {
 public:
  // colourBits (at most 8) is the depth of the tree: colours that agree in
  // their top colourBits bits per channel share a leaf.
  CQuantizer(UINT maxColours, UINT colourBits);
  virtual ~CQuantizer();
  CQuantizer(const CQuantizer&) = delete;
  CQuantizer& operator=(const CQuantizer&) = delete;

  // Adds every pixel of a packed DIB (40-byte header, palette, bottom-up
  // rows) of 1, 4, 8 or 24 bits; FALSE for any other depth.
  BOOL ProcessImage(const BYTE* dib);
  // Writes the palette in interleaved-bit order (red most significant); the
  // table must hold max(N, 16) entries for N >= 16, N entries otherwise.
  void SetColorTable(RGBQUAD* table);
  UINT GetColorCount() const { return m_LeafCount; }

 protected:
  struct OctreeNode {
    int leaf;
    UINT pixelCount;
    // 64 bits: a leaf may gather every pixel of a large picture.
    uint64_t redSum, greenSum, blueSum, alphaSum;
    OctreeNode* children[8];
    OctreeNode* next;  // next non-leaf of the same level
  };

  void AddColor(OctreeNode** node, BYTE r, BYTE g, BYTE b, BYTE a, UINT level);
  OctreeNode* CreateNode(UINT level);
  void ReduceTree();
  void DeleteTree(OctreeNode** node);
  void GetPaletteColors(const OctreeNode* node, RGBQUAD* table, UINT* index, UINT* counts) const;
  static BYTE GetPixelIndex(LONG x, LONG y, int bitCount, size_t stride, const BYTE* bits);

 private:
  OctreeNode* m_Root = nullptr;
  UINT m_LeafCount = 0;
  OctreeNode* m_Reducible[9] = {};
  UINT m_MaxColours;
  UINT m_OutputColours;
  UINT m_ColourBits;
};
