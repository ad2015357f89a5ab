// The play-time mapping of a page: the window, viewport and clip that the page output sets on the
// DC for each logical page (with the booklet's gutter and creep) and for a side as a whole.
#include <algorithm>

#include "player/geometry.h"
#include "player/player.h"

namespace velq::player {

BOOL BookletOffset(PlayerGlobals* g, const PhysicalPage* p, uint32_t index, BOOL instruction, POINT* offset) {
  *offset = {0, 0};
  const journal::JobFinishRec jf = JobFinishOf(g);
  if (jf.wBooklet != 1 || instruction) return TRUE;
  if (jf.wSignaturePages == 0 || jf.wSignaturePages % 4 != 0)
    return Fail(g, 1, "jobfinish.wSignaturePages: " + std::to_string(jf.wSignaturePages) + " is not whole sheets"),
           FALSE;
  const int64_t sheets = jf.wSignaturePages / 4;
  const int64_t j = p->iSheetIndex < 0 ? 0 : p->iSheetIndex;
  int64_t d = int64_t{jf.wBookletGutter} + int64_t{jf.wBookletCreep} * (sheets - 1 - j % sheets);
  if (jf.wBorderUnits != 0) d = d * p->iResolutionX / jf.wBorderUnits;
  if (index == 0) d = -d;
  // The offset never moves a page further than its side is wide or high.
  if (p->wOrientation == 2) {
    offset->x = Clamp32(std::clamp<int64_t>(d, -int64_t{p->iPrintableX}, p->iPrintableX));
  } else {
    offset->y = Clamp32(std::clamp<int64_t>(d, -int64_t{p->iPrintableY}, p->iPrintableY));
  }
  return TRUE;
}

BOOL MappingForLogicalPage(PlayerGlobals* g, const PhysicalPage* p, const LogicalPage* lp, uint32_t index,
                           BOOL instruction, PageMapping* out) {
  POINT d{};
  if (!BookletOffset(g, p, index, instruction, &d)) return FALSE;
  PageMapping m;
  m.windowOrgX = lp->iWindowOrgX;
  m.windowOrgY = lp->iWindowOrgY;
  m.windowExtX = lp->iWindowExtX;
  m.windowExtY = lp->iWindowExtY;
  if ((lp->dwFlags & kLogMirrored) != 0) {
    // Turned by 180 degrees: the window runs backwards from its far corner.
    m.windowOrgX = Clamp32(int64_t{lp->iWindowOrgX} + lp->iWindowExtX);
    m.windowOrgY = Clamp32(int64_t{lp->iWindowOrgY} + lp->iWindowExtY);
    m.windowExtX = Clamp32(-int64_t{lp->iWindowExtX});
    m.windowExtY = Clamp32(-int64_t{lp->iWindowExtY});
  }
  m.viewportOrgX = Clamp32(int64_t{lp->iViewportOrgX} + d.x);
  m.viewportOrgY = Clamp32(int64_t{lp->iViewportOrgY} + d.y);
  m.viewportExtX = lp->iViewportExtX;
  m.viewportExtY = lp->iViewportExtY;
  const int64_t cx = int64_t{lp->iClipX} + d.x, cy = int64_t{lp->iClipY} + d.y;
  m.clip = {Clamp32(cx), Clamp32(cy), Clamp32(cx + lp->iClipWidth), Clamp32(cy + lp->iClipHeight)};
  *out = m;
  return TRUE;
}

PageMapping MappingForPhysicalPage(const PhysicalPage* p) {
  PageMapping m;
  m.windowExtX = m.viewportExtX = p->iPrintableX;
  m.windowExtY = m.viewportExtY = p->iPrintableY;
  return m;
}

}  // namespace velq::player
