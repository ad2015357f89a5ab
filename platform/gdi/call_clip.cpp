// The clip of a drawing call: the DC's clip region (the surface when it has none) seen through the
// call's bounds. A call that lies inside it is trivially clipped; otherwise the part of the clip
// it can touch decides between one rectangle and a region.
#include "platform/gdi/internal/call_clip.h"

#include <algorithm>

#include "platform/gdi/internal/region_object.h"

namespace velq::plat::gdi {

namespace {

bool Inside(const RECTL& inner, const RECTL& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

RECTL Intersect(const RECTL& a, const RECTL& b) {
  return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

CallClip::CallClip(DeviceContext& dc, const RECTL& bounds) {
  auto limit = [](LONG v) { return std::clamp<LONG>(v, -kMaxDeviceCoord, kMaxDeviceCoord); };
  const RECTL call{limit(bounds.left), limit(bounds.top), limit(bounds.right), limit(bounds.bottom)};
  const Region* clip = dc.attrs.clip.get();
  if (!clip) {
    // The surface alone: a rectangle.
    const RECTL surface = SurfaceRect(dc);
    visible_ = Intersect(call, surface);
    empty_ = IsEmpty(visible_);
    if (empty_) return;
    pco_ = Inside(call, surface) ? CreateTrivialClipObject(&call) : CreateClipObject(&surface, 1, &call);
    return;
  }
  // A clip set on an earlier surface (before a ResetDCW) is cut to this one.
  const RECTL surface = SurfaceRect(dc);
  Region cut;
  if (!Inside(clip->Bounds(), surface)) {
    Region s;
    if (!s.SetRect(surface) || !cut.Combine(*clip, s, RGN_AND)) return;  // Failed(), last error set
    clip = &cut;
  }
  empty_ = IsEmpty(call) || !clip->IntersectsRect(call);
  if (empty_) return;
  pco_ = CreateRegionClipObject(*clip, &call);
  if (pco_) visible_ = pco_->rclBounds;
}

CallClip::~CallClip() {
  if (pco_) DeleteClipObject(pco_);
}

}  // namespace velq::plat::gdi
