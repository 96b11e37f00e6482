#include "imagelib/regions/regionmerge.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "imagelib/regions/mymath.h"
#include "imagelib/regions/rowbands.h"

namespace {

inline size_t HashId(int32_t id) {
  const uint32_t h = static_cast<uint32_t>(id) * 2654435761u;
  return h ^ (h >> 15);
}

// Slot of a region pair in a cache of `slots` (a power of 2) recent pairs.
inline size_t PairSlot(int32_t region, int32_t id, size_t slots) {
  return (HashId(region) ^ HashId(id) * 31) & (slots - 1);
}

// Recent pairs a band of the neighbour scan remembers: along a border the
// same two regions meet pixel after pixel.
constexpr size_t kBandRecentPairs = 256;

// Regions between two escape tests of the merging.
constexpr int32_t kRegionsPerEscapeTest = 4096;

// Squared distance of two mean colours: differences in single precision,
// the sum in double.
double SquaredDistance(const RegionStat& a, const RegionStat& b) {
  const float dl = b.L - a.L, du = b.u - a.u, dv = b.v - a.v;
  return double{dl} * dl + double{du} * du + double{dv} * dv;
}

}  // namespace

// ---------------------------------------------------------------------------
// PxRegionIdList

bool PxRegionIdList::Contains(int32_t id) const {
  if (!m_Table) return std::find(m_Ids.begin(), m_Ids.end(), id) != m_Ids.end();
  for (size_t slot = HashId(id) & m_Mask;; slot = (slot + 1) & m_Mask) {
    if (m_Table[slot] == id) return true;
    if (m_Table[slot] == 0) return false;
  }
}

void PxRegionIdList::Append(int32_t id) {
  m_Ids.push_back(id);
  if (m_Table) {
    // Keep the table at most half full.
    if (m_Ids.size() * 2 > m_Mask + 1) Rehash((m_Mask + 1) * 2);
    else TableInsert(id);
  } else if (m_Ids.size() > kLinearLimit) {
    Rehash(kLinearLimit * 4);
  }
}

void PxRegionIdList::AppendAll(const std::vector<int32_t>& ids) {
  m_Ids.insert(m_Ids.end(), ids.begin(), ids.end());
  m_Table.reset();
  m_Mask = 0;
}

bool PxRegionIdList::Insert(int32_t id) {
  if (Contains(id)) return false;
  Append(id);
  return true;
}

void PxRegionIdList::Clear() {
  std::vector<int32_t>().swap(m_Ids);
  m_Table.reset();
  m_Mask = 0;
}

void PxRegionIdList::Rehash(size_t capacity) {
  m_Table = std::make_unique<int32_t[]>(capacity);  // zeroed: every slot free
  m_Mask = capacity - 1;
  for (int32_t id : m_Ids) TableInsert(id);
}

void PxRegionIdList::TableInsert(int32_t id) {
  size_t slot = HashId(id) & m_Mask;
  while (m_Table[slot] != 0) slot = (slot + 1) & m_Mask;
  m_Table[slot] = id;
}

// ---------------------------------------------------------------------------
// PxRegionMerger

PxRegionMerger::PxRegionMerger(RegionStat* stats, int32_t regionCount, int32_t* parent)
    : m_Stats(stats), m_Count(regionCount), m_Parent(parent),
      m_Lists(size_t(std::max(regionCount, 0)) + 1) {}

bool PxRegionMerger::BuildAdjacency(const int32_t* labels, size_t width, size_t height,
                                    const MyMath& math, const PxTaskControl& control) {
  const int W = static_cast<int>(width), H = static_cast<int>(height);
  // Bands of rows collect their (region, neighbour) pairs in scan order on
  // every core, dropping repeats of recent pairs, and sort them by the
  // thread that fills the region's list: threads own blocks of regions in
  // turn. Each thread then takes its pairs band by band, which inserts every
  // id first where the scan of the whole map first meets it.
  constexpr size_t kRegionsPerBlock = 64;
  const size_t owners = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 64);
  auto ownerOf = [owners](int32_t region) { return size_t(region) / kRegionsPerBlock % owners; };
  struct BandPairs {
    size_t first = 0;
    std::vector<std::vector<uint64_t>> pairs;  // by owner
    bool failed = false;
  };
  std::vector<BandPairs> bands;
  std::mutex bandsLock;
  std::atomic<size_t> rowsDone{0};
  RunInRowBands(height, width, [&](size_t first, size_t last) {
    BandPairs band;
    band.first = first;
    band.pairs.resize(owners);
    std::array<uint64_t, kBandRecentPairs> recent{};
    for (int y = int(first); y < int(last) && !band.failed; ++y) {
      if (control.Cancelled()) {
        band.failed = true;
        break;
      }
      control.Report(rowsDone.fetch_add(1, std::memory_order_relaxed), height);
      for (int x = 0; x < W; ++x) {
        const int index = y * W + x;
        const int32_t label = labels[index];
        if (label < 1 || label > m_Count) {
          band.failed = true;
          break;
        }
        int left, right, up, down;
        math.GetNeighbours4(x, y, index, W, H, &left, &right, &up, &down);
        for (int q : {left, right, up, down}) {
          if (q < 0) continue;
          const int32_t other = labels[q];
          if (other == label || other < 1 || other > m_Count) continue;
          const uint64_t pair = uint64_t(uint32_t(label)) << 32 | uint32_t(other);
          uint64_t& slot = recent[PairSlot(label, other, kBandRecentPairs)];
          if (slot == pair) continue;
          slot = pair;
          band.pairs[ownerOf(label)].push_back(pair);
        }
      }
    }
    const std::lock_guard<std::mutex> hold(bandsLock);
    bands.push_back(std::move(band));
  });
  for (const BandPairs& band : bands)
    if (band.failed) return false;
  std::sort(bands.begin(), bands.end(),
            [](const BandPairs& a, const BandPairs& b) { return a.first < b.first; });

  RunInRowBands(owners, width * height / owners + 1, [&](size_t first, size_t last) {
    for (size_t owner = first; owner < last; ++owner)
      for (BandPairs& band : bands) {
        // A cancel is seen between bands.
        if (control.Cancelled()) return;
        for (const uint64_t pair : band.pairs[owner])
          m_Lists[size_t(pair >> 32)].Insert(int32_t(uint32_t(pair)));
        std::vector<uint64_t>().swap(band.pairs[owner]);
      }
  });
  if (control.Cancelled()) {
    for (PxRegionIdList& list : m_Lists) list.Clear();
    return false;
  }
  return true;
}

void PxRegionMerger::AddRegionNeighbours(int32_t label, int left, int right, int up, int down,
                                         const int32_t* labels) {
  for (int q : {left, right, up, down}) {
    if (q < 0) continue;
    const int32_t other = labels[q];
    if (other != label && other >= 1 && other <= m_Count) AddNeighbourId(label, other);
  }
}

void PxRegionMerger::AddNeighbourId(int32_t region, int32_t id) { m_Lists[region].Insert(id); }

int32_t PxRegionMerger::FindRootRegion(int32_t* parent, int32_t id) {
  int32_t root = id;
  while (parent[root] > 0) root = parent[root];
  while (parent[id] > 0) {
    const int32_t next = parent[id];
    parent[id] = root;
    id = next;
  }
  return root;
}

int32_t PxRegionMerger::FindNearestRegion(int32_t region) {
  double best = 99999999;
  int32_t nearest = -1;
  for (int32_t id : m_Lists[region].Ids()) {
    const int32_t r = FindRootRegion(id);
    if (r == region) continue;
    const double d = SquaredDistance(m_Stats[region], m_Stats[r]);
    if (best > d) {
      best = d;
      nearest = r;
    }
  }
  return nearest;
}

void PxRegionMerger::UpdateMean(int32_t a, int32_t b) {
  RegionStat& sa = m_Stats[a];
  RegionStat& sb = m_Stats[b];
  sb.merged = 1;
  const double x = double(sa.count) / (double(sa.count) + double(sb.count));
  sa.L = static_cast<float>(sa.L * x + sb.L * (1 - x));
  sa.u = static_cast<float>(sa.u * x + sb.u * (1 - x));
  sa.v = static_cast<float>(sa.v * x + sb.v * (1 - x));
  sa.count += sb.count;
}

void PxRegionMerger::MergeRegions(int32_t a, int32_t b) {
  UpdateMean(a, b);
  MergeAdjacency(a, b);
  m_Parent[b] = a;
}

int32_t PxRegionMerger::FindNearestRoot(int32_t c, std::vector<int32_t>& roots) {
  // As FindNearestRegion, keeping the surviving region of every id.
  const RegionStat& sc = m_Stats[c];
  const std::vector<int32_t>& ids = m_Lists[c].Ids();
  roots.resize(ids.size());
  // The roots first, fetching their statistics, then the distances: the
  // scattered reads of one step overlap.
  for (size_t k = 0; k < ids.size(); ++k) {
    const int32_t id = ids[k];
    const int32_t r = m_Parent[id] > 0 ? FindRootRegion(id) : id;
    roots[k] = r;
    __builtin_prefetch(&m_Stats[r]);
  }
  double best = 99999999;
  int32_t nearest = -1;
  for (size_t k = 0; k < ids.size(); ++k) {
    const int32_t r = roots[k];
    if (r == c) continue;
    const double d = SquaredDistance(sc, m_Stats[r]);
    if (best > d) {
      best = d;
      nearest = r;
    }
  }
  return nearest;
}

void PxRegionMerger::Absorb(int32_t c, int32_t n, std::vector<int32_t>& roots) {
  UpdateMean(c, n);
  roots.erase(std::remove_if(roots.begin(), roots.end(),
                             [c, n](int32_t r) { return r == c || r == n; }),
              roots.end());
  PxRegionIdList result = std::move(m_Lists[n]);
  m_Lists[n].Clear();
  result.AppendAll(roots);
  m_Lists[c] = std::move(result);
  m_Parent[n] = c;
}

void PxRegionMerger::MergeAdjacency(int32_t a, int32_t b) {
  // b's list is never read again once b is absorbed, so it moves rather than
  // being copied; a's ids go behind it.
  PxRegionIdList result = std::move(m_Lists[b]);
  m_Lists[b].Clear();
  for (int32_t id : m_Lists[a].Ids()) {
    const int32_t r = FindRootRegion(id);
    if (r == a || r == b) continue;
    if (!result.Contains(id)) result.Append(id);
  }
  m_Lists[a] = std::move(result);
}

void PxRegionMerger::MergeSimilarNeighbours(int32_t c) {
  for (bool merged = true; merged;) {
    merged = false;
    const std::vector<int32_t> ids = m_Lists[c].Ids();  // merging rewrites c's list
    for (int32_t id : ids) {
      const int32_t r = FindRootRegion(id);
      if (r == c) continue;
      if (SquaredDistance(m_Stats[c], m_Stats[r]) < 200) {
        MergeRegions(c, r);
        merged = true;
      }
    }
  }
}

bool PxRegionMerger::MergeBelow(int64_t pixelLimit, const PxTaskControl& control) {
  std::vector<int32_t> scratch;
  for (int32_t c = 1; c <= m_Count; ++c) {
    if (c % kRegionsPerEscapeTest == 0) {
      if (control.Cancelled()) return false;
      control.Report(size_t(c), size_t(m_Count));
    }
    while (m_Stats[c].count < pixelLimit && !m_Stats[c].merged) {
      const int32_t n = FindNearestRoot(c, scratch);
      if (n == -1) break;
      Absorb(c, n, scratch);
    }
  }
  return true;
}

bool PxRegionMerger::MergeSmallRegions(RegionStat* stats, int32_t regionCount,
                                       const int32_t* labels, size_t width, size_t height,
                                       int minSize, int32_t* parent, const MyMath& math,
                                       const PxTaskControl& control) {
  PxRegionMerger merger(stats, regionCount, parent);
  if (!merger.BuildAdjacency(labels, width, height, math, control.Part(0, 50))) return false;
  const int64_t limit = int64_t{minSize} * minSize;
  return merger.MergeBelow(limit, control.Part(50, 100));
}
