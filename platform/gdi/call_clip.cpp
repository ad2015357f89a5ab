// The clip of a drawing call. The DC carries no clip region of its own yet: the clip is the
// surface, and a call inside it is trivially clipped.
#include "platform/gdi/internal/call_clip.h"

#include <algorithm>

namespace velq::plat::gdi {

CallClip::CallClip(DeviceContext& dc, const RECTL& bounds) {
  const SURFOBJ* pso = dc.pdev.pso;
  visible_ = bounds;
  visible_.left = std::max<LONG>(visible_.left, 0);
  visible_.top = std::max<LONG>(visible_.top, 0);
  visible_.right = std::min<LONG>(visible_.right, pso->sizlBitmap.cx);
  visible_.bottom = std::min<LONG>(visible_.bottom, pso->sizlBitmap.cy);
  empty_ = visible_.left >= visible_.right || visible_.top >= visible_.bottom;
  if (!empty_) pco_ = CreateTrivialClipObject(&visible_);
}

CallClip::~CallClip() {
  if (pco_) DeleteClipObject(pco_);
}

}  // namespace velq::plat::gdi
