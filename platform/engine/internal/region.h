// Rectangle regions of the engine's clips: a union of rectangles kept as bands (rows of equal
// height with sorted, disjoint, non-touching spans), and the region's outline as closed polygons.
#pragma once

#include <vector>

#include "platform/base/types.h"

namespace velq::plat::engine {

struct Span {
  LONG left;
  LONG right;
};

struct RegionBand {
  LONG top;
  LONG bottom;
  std::vector<Span> spans;
};

// The bands of the union of n rectangles (empty rectangles add nothing). Vertically adjacent
// bands with the same spans are merged.
std::vector<RegionBand> MakeRegion(const RECTL* rects, size_t n);

// The region's outline: one closed polygon per boundary loop, corners only. Outer loops run
// clockwise on the page (y downward) from their top-left corner, holes the other way, so that
// the polygons filled with either rule give the region back.
std::vector<std::vector<POINTL>> RegionOutline(const std::vector<RegionBand>& bands);

}  // namespace velq::plat::engine
