// The engine's own uses of regions: the outline that CLIPOBJ_ppoGetPath writes.
#pragma once

#include <vector>

#include "platform/engine/region.h"

namespace velq::plat::engine {

// The region's outline: one closed polygon per boundary loop, corners only. Outer loops run
// clockwise on the page (y downward) from their top-left corner, holes the other way, so that
// the polygons filled with either rule give the region back.
std::vector<std::vector<POINTL>> RegionOutline(const Region& rgn);

}  // namespace velq::plat::engine
