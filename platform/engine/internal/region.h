// The engine's own uses of regions: building them band by band, and the outline that
// CLIPOBJ_ppoGetPath writes.
#pragma once

#include <vector>

#include "platform/engine/region.h"

namespace velq::plat {

// The region's insides for the engine's builders. These throw bad_alloc; callers guard them.
struct RegionAccess {
  // Appends rows top..bottom - 1 with the spans (sorted, non-touching) below every band there;
  // merged into the last band when it touches it with the same spans.
  static void AppendBand(Region& r, LONG top, LONG bottom, const RegionSpan* spans, size_t n);
  // Merges band k into band k - 1 when they touch and hold the same spans.
  static void CoalesceAt(Region& r, size_t k);
  // target = a op b for RGN_OR, RGN_XOR and RGN_DIFF (b not empty, target not b): a's bands
  // above and below b are kept, only those that meet b's rows are merged (in place when target
  // is a).
  static void Splice(Region& target, const Region& a, const Region& b, int mode);
  // target = a op b by merging every band.
  static void Merge(Region& target, const Region& a, const Region& b, int mode);
};

}  // namespace velq::plat

namespace velq::plat::engine {

// The region's outline: one closed polygon per boundary loop, corners only. Outer loops run
// clockwise on the page (y downward) from their top-left corner, holes the other way, so that
// the polygons filled with either rule give the region back.
std::vector<std::vector<POINTL>> RegionOutline(const Region& rgn);

}  // namespace velq::plat::engine
