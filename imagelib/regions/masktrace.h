#pragma once
// The helpers of the mask tracers (PxImage::Nei4AreaEdge, DepartPath): 2 x 2
// block colours, junction weights, pure-red line candidates.

#include <cstdint>
#include <deque>
#include <vector>

#include "imagelib/core/pximage.h"

// One line candidate of DepartPath: found from (fromX, fromY), the
// candidate pixel, the direction pointing back to where it was found from,
// and its visit mark when it was collected.
struct _NeiPtState {
  int32_t fromX, fromY;
  int32_t x, y;
  int32_t back;
  int32_t mark;
};

// The four 2 x 2 blocks around a pixel, quadrants 0 to 3.
extern const POINT Loffset[4];
extern const POINT Uoffset[4];
extern const POINT Roffset[4];
extern const POINT Doffset[4];

bool IsSameRGB(RGBQUAD a, RGBQUAD b);
// Distinct colours (all four bytes) of the quadrant's block at (x, y),
// appended in ascending key order; returns how many.
int32_t CountQuadColours(LONG x, LONG y, int32_t quadrant, const PxImage& mask,
                         std::vector<RGBQUAD>& list);
// The first pixel of the quadrant's block with the colour; (x, y) and
// quadrant -1 when none has it.
POINT FindQuadColour(LONG x, LONG y, RGBQUAD colour, const PxImage& mask, int32_t& quadrant);
void PushPathPoint(PxPath& path, LONG x, LONG y, bool flag);
// The neighbour with the largest weight above that of (x, y), or (x, y);
// direction becomes the way back to (x, y) (3 when there is none).
POINT StepToHigherMark(LONG x, LONG y, const int32_t* weights, const PxImage& picture,
                       int32_t& direction);
bool TraceColourBoundary(const PxImage& mask, int32_t* weights, int32_t* counts, LONG x, LONG y,
                         int32_t direction, PxPath& path);
bool TraceQuadBoundary(const PxImage& mask, int32_t* weights, LONG x, LONG y, int32_t direction,
                       PxPath& path);
bool IsPureRedAt(LONG x, LONG y, const PxImage& mask);
bool IsPureRed(uint32_t colour);
int32_t CountRedNeighbours(LONG x, LONG y, const PxImage& mask, const int32_t* visit);
int32_t CollectRedNeighbours(LONG x, LONG y, int32_t back, const PxImage& mask, const int32_t* visit,
                             std::deque<_NeiPtState>& list);
bool IsMarked(LONG x, LONG y, const PxImage& mask, const int32_t* marks);
void SetMark(LONG x, LONG y, int32_t value, const PxImage& mask, int32_t* marks);
bool FindStateByDirection(int32_t direction, _NeiPtState& out, std::deque<_NeiPtState>& list);
void MoveUnvisitedStates(std::deque<_NeiPtState>& list, std::vector<_NeiPtState>& stack,
                         int32_t* visit, const PxImage& mask);
