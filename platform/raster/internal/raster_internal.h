// The raster core's own helpers: the drawing area of a call (the surface, a rectangle and the
// clip intersected) and rows of spans within it.
#pragma once

#include <algorithm>

#include "platform/engine/internal/engine_state.h"
#include "platform/raster/raster.h"

namespace velq::plat::raster {

using engine::Fail;
using engine::Guarded;

inline bool RectEmpty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

inline RECTL IntersectRect(const RECTL& a, const RECTL& b) {
  RECTL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return RectEmpty(r) ? RECTL{0, 0, 0, 0} : r;
}

inline RECTL SurfaceRect(const PixelView& v) { return RECTL{0, 0, v.cx, v.cy}; }

// out = rect within the surface and the clip (throws bad_alloc; callers guard).
bool DrawArea(const PixelView& dst, const RECTL& rect, const Region* clip, Region* out);
// out = area within the surface and the clip.
bool DrawArea(const PixelView& dst, const Region& area, const Region* clip, Region* out);

// Calls f(y, left, right) for every row of every span of the region.
template <typename F>
void ForEachSpan(const Region& rgn, F&& f) {
  const auto& spans = rgn.spans();
  for (const RegionBand& b : rgn.bands())
    for (LONG y = b.top; y < b.bottom; ++y)
      for (size_t i = 0; i < b.count; ++i) f(y, spans[b.first + i].left, spans[b.first + i].right);
}

// Paints the region (already within the surface) with the brush through the rop3 of P and D.
void PaintRegion(const PixelView& dst, const Region& area, const Brush& brush, ULONG rop3);

bool ValidView(const PixelView& v);

}  // namespace velq::plat::raster
