#pragma once
// PxArea: one 4-connected region of one colour, as region splitting cuts it
// out of a picture, with its outlines and label position.
//
// An edge chain is a sequence of points in picture coordinates. In an outline
// path the point (-1, -1) lifts the pen: it ends one drawn segment and the
// next point starts another.
//
// Point lists are contiguous vectors read and written front to back; a region
// costs no more than its points (tens of thousands of regions stay cheap).

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/pxtypes.h"

using PxPointList = std::vector<POINT>;
using PxEdgeChain = std::vector<POINT>;
using PxEdgeList = std::vector<PxEdgeChain>;

class PxArea {
 public:
  // Empty lists; takes the next index from AreaCount. Colour, centre and
  // radius are left for region splitting or the project reader to set.
  PxArea();
  PxArea(const PxArea& other);
  PxArea& operator=(const PxArea& other);
  ~PxArea();

  PxEdgeList& GetEdgeList() { return m_EdgeList; }
  const PxEdgeList& GetEdgeList() const { return m_EdgeList; }
  PxPointList& GetEdgePoints() { return m_EdgePoints; }
  const PxPointList& GetEdgePoints() const { return m_EdgePoints; }
  PxPointList& GetAreaPtList() { return m_AreaPoints; }
  const PxPointList& GetAreaPtList() const { return m_AreaPoints; }
  DWORD GetAreaIndex() const { return m_Index; }

  // A negative coordinate means "no position found": the centre falls back to
  // the first area point with radius 1 (or stays as given without points).
  void SetCenter(POINT p, int32_t r);
  void GetCenter(POINT& p, DWORD& r) const;

  // Empties `stack` (its back is the top) into a new chain, top first, and
  // appends that chain to the edge list.
  void AddNewEdge(std::vector<POINT>& stack);

  void GetRect(RECT& rect, bool recompute);
  void UpdateRect();

  RGBQUAD m_Color{};  // the region's colour, as read at its first pixel

 protected:
  void ClearEdgesData();

  static void CloneQueen(const PxPointList& source, PxPointList& destination);
  static bool IsPtInQueen(const PxPointList& queue, POINT p);
  static bool IsPtEdgePoint(const PxPointList& queue, POINT p);
  static float Get2PtDistance(POINT a, POINT b);
  void UpdateEdgeData2();
  void UpdateAreaData();
  void UpdateEdgeData();
  void UpdateCenterData();

  PxEdgeList m_EdgeList;    // outlines
  PxPointList m_EdgePoints; // pixels with fewer than four same-colour neighbours
  POINT m_Center{};         // label position
  DWORD m_Radius = 0;       // free disc around the centre
  PxPointList m_AreaPoints; // the region's pixels (edge pixels listed twice)
  DWORD m_Index = 0;        // label value; index + 1 and index + 2 are the region's too
  RECT m_Rect{};            // inclusive bounding box of the area points

  // Next index to hand out: 3, 6, 9, ...; never reset.
  static std::atomic<uint32_t> AreaCount;
};
