#pragma once
// PxRegionMerger: merging of the regions that the watershed flooding leaves
// below a minimum size. A small region absorbs its neighbour of the closest
// mean L*u*v* colour until it is large enough or has no neighbour left; every
// merge goes into a parent table so that labels resolve to the surviving
// region afterwards.
//
// Each region keeps an ordered list of neighbour ids in order of first
// insertion. Ids are not rewritten after merges; readers resolve each one to
// its surviving region.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imagelib/regions/taskcontrol.h"
#include "platform/pxtypes.h"

class MyMath;

// Statistics of one region label.
struct RegionStat {
  UINT merged;    // 1 = absorbed into another region
  int32_t count;  // pixels
  float L, u, v;  // mean colour
};

// An ordered list of distinct region ids; membership by linear search while
// the list is short, by an open-addressing hash table once it grows.
class PxRegionIdList {
 public:
  PxRegionIdList() = default;
  PxRegionIdList(PxRegionIdList&&) noexcept = default;
  PxRegionIdList& operator=(PxRegionIdList&&) noexcept = default;

  bool Contains(int32_t id) const;
  // Appends an id known to be absent.
  void Append(int32_t id);
  // Appends the id unless present; true when appended.
  bool Insert(int32_t id);
  const std::vector<int32_t>& Ids() const { return m_Ids; }
  // Room for `count` ids without growing.
  void Reserve(size_t count) { m_Ids.reserve(count); }
  // Appends ids without the membership test, so that the list may name an
  // id twice from here on.
  void AppendAll(const std::vector<int32_t>& ids);
  void Clear();

 private:
  static constexpr size_t kLinearLimit = 16;
  void Rehash(size_t capacity);
  void TableInsert(int32_t id);

  std::vector<int32_t> m_Ids;
  std::unique_ptr<int32_t[]> m_Table;  // 0 marks a free slot (ids start at 1)
  size_t m_Mask = 0;
};

class PxRegionMerger {
 public:
  // stats and parent: regionCount + 1 entries each (label 0 unused); parent
  // entries are -1 for regions not absorbed.
  PxRegionMerger(RegionStat* stats, int32_t regionCount, int32_t* parent);

  // Collects every region's neighbours from a row-major label map, pixels in
  // scan order and neighbours left, right, up, down. False when cancelled or
  // when a label lies outside 1..regionCount.
  bool BuildAdjacency(const int32_t* labels, size_t width, size_t height, const MyMath& math,
                      const PxTaskControl& control = {});
  // Adds the labels of the existing neighbours (pixel indices, -1 for none)
  // that differ from the region's own label.
  void AddRegionNeighbours(int32_t label, int left, int right, int up, int down,
                           const int32_t* labels);
  void AddNeighbourId(int32_t region, int32_t id);

  // The surviving neighbour of the closest mean colour (ties: the earlier
  // list entry), or -1.
  int32_t FindNearestRegion(int32_t region);
  // Region a absorbs region b.
  void MergeRegions(int32_t a, int32_t b);
  // a's list becomes b's list followed by those of a's ids that are new and
  // do not resolve to a or b.
  void MergeAdjacency(int32_t a, int32_t b);
  // The surviving region of id (the parent chain is shortened on the way).
  int32_t FindRootRegion(int32_t id) { return FindRootRegion(m_Parent, id); }
  static int32_t FindRootRegion(int32_t* parent, int32_t id);

  // Lets every region below pixelLimit pixels absorb neighbours, regions in
  // increasing label order. False when cancelled.
  bool MergeBelow(int64_t pixelLimit, const PxTaskControl& control = {});

  // Passes over region c's neighbours until one merges nothing: c absorbs
  // every neighbour whose mean lies within a squared L*u*v* distance of 200
  // of c's current mean.
  void MergeSimilarNeighbours(int32_t c);

  const std::vector<int32_t>& Neighbours(int32_t region) const { return m_Lists[region].Ids(); }

  // The whole merging: neighbour lists, then regions with fewer than
  // minSize * minSize pixels merged. The lists live for this call only.
  static bool MergeSmallRegions(RegionStat* stats, int32_t regionCount, const int32_t* labels,
                                size_t width, size_t height, int minSize, int32_t* parent,
                                const MyMath& math, const PxTaskControl& control = {});

 private:
  // FindNearestRegion(c), leaving the surviving region of each of c's ids
  // in `roots`.
  int32_t FindNearestRoot(int32_t c, std::vector<int32_t>& roots);
  // MergeRegions for the merging loop, with the roots FindNearestRoot left:
  // c's list becomes n's list followed by the surviving regions of c's ids
  // other than c and n, repeats kept. A nearest-region search reads each
  // surviving region at its first place in the list, which this keeps as
  // MergeAdjacency does.
  void Absorb(int32_t c, int32_t n, std::vector<int32_t>& roots);
  void UpdateMean(int32_t a, int32_t b);

  RegionStat* m_Stats;
  int32_t m_Count;
  int32_t* m_Parent;
  std::vector<PxRegionIdList> m_Lists;
};
