// The plain, fitted, scaled and placed pages: one logical page per side, filling, fitted into,
// scaled on or placed on the printable area of its side.
#include <algorithm>

#include "player/geometry.h"
#include "player/player.h"

namespace velq::player {

namespace {

// Beyond this a page's extent or origin is no size a printer can have.
constexpr int64_t kMaxExtent = int64_t{1} << 30;

// Multiplies in 64 bits before dividing, and the division drops the fraction: 333 at 50 percent
// gives 166.
int32_t Percent(int64_t v, int64_t percent) { return Clamp32(v * percent / 100); }

RECT ScaledMargins(const RECT& m, int64_t percent) {
  return {Percent(m.left, percent), Percent(m.top, percent), Percent(m.right, percent), Percent(m.bottom, percent)};
}

}  // namespace

// Starts with the whole printable page stretched over the whole printable side, each axis on its
// own; a layout type without a branch below keeps that. Both pages must already have their
// resolutions, sizes and margins.
BOOL GetLogicalSize(PlayerGlobals* g, PhysicalPage* p, LogicalPage* lp, int, BOOL instruction) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  // Also keeps the divisions of the fitted layout from meeting a 0.
  if (p->iPrintableX <= 0 || p->iPrintableY <= 0 || lp->iPrintableX <= 0 || lp->iPrintableY <= 0)
    return Fail(g, 1, "page.layout: a page without a printable area"), FALSE;
  lp->iViewportOrgX = lp->iViewportOrgY = 0;
  lp->iViewportExtX = p->iPrintableX;
  lp->iViewportExtY = p->iPrintableY;
  lp->iWindowOrgX = lp->iWindowOrgY = 0;
  lp->iWindowExtX = lp->iPrintableX;
  lp->iWindowExtY = lp->iPrintableY;
  lp->rcMarkMargins = lp->rcMargins;

  const WORD type = instruction ? 5 : jf.wLayoutType;
  if (type == 2) {
    // The smaller whole percentage fits both ways: a page of 5000 x 7000 on a side of 4800 x 6600
    // gives 96 and 94, so 94 is used and the page becomes 4700 x 6580. A small page is enlarged.
    const int64_t percent = std::min(int64_t{100} * p->iPrintableX / lp->iPrintableX,
                                     int64_t{100} * p->iPrintableY / lp->iPrintableY);
    if (percent <= 0) return Fail(g, 1, "page.fit: the page is more than a hundred times its side"), FALSE;
    lp->iViewportExtX = Percent(lp->iPrintableX, percent);
    lp->iViewportExtY = Percent(lp->iPrintableY, percent);
    SetupPageScaling(g, p, static_cast<int32_t>(percent));
    lp->rcMarkMargins = ScaledMargins(lp->rcMargins, percent);
  } else if (type == 5) {
    // The percentage applies to the side's printable size, not the page's: 50 on a width of 4800
    // gives 2400. Instruction pages ignore the job's scale.
    const int64_t percent = instruction ? 100 : jf.wScalePercent;
    const int64_t w = int64_t{p->iPrintableX} * percent / 100, h = int64_t{p->iPrintableY} * percent / 100;
    if (w <= 0 || h <= 0 || w > kMaxExtent || h > kMaxExtent)
      return Fail(g, 1, "jobfinish.wScalePercent: a scale of " + std::to_string(percent) + " percent"), FALSE;
    lp->iViewportExtX = static_cast<int32_t>(w);
    lp->iViewportExtY = static_cast<int32_t>(h);
    const POINT o = ViewportPlacement(g, p, lp, lp->iPrintableX, lp->iPrintableY, lp->iViewportExtX,
                                      lp->iViewportExtY, FALSE);
    lp->iViewportOrgX = o.x;
    lp->iViewportOrgY = o.y;
    SetupPageScaling(g, p, static_cast<int32_t>(percent));
    lp->rcMarkMargins = ScaledMargins(lp->rcMargins, percent);
  } else if (type == 7) {
    // Here the side is the box and the page's paper the area, so the answer is negated to place
    // the paper on the side: (300, 200) puts the paper at (-300, -200), and a left margin of 100
    // starts the viewport at x -200.
    const POINT at = ViewportPlacement(g, p, lp, lp->iPaperX, lp->iPaperY, p->iPrintableX, p->iPrintableY, TRUE);
    const int32_t ox = Clamp32(-int64_t{at.x}), oy = Clamp32(-int64_t{at.y});
    InitializeLogicalBorder(lp, ox, oy, lp->iPaperX, lp->iPaperY);
    lp->iViewportOrgX = Clamp32(int64_t{ox} + lp->rcMargins.left);
    lp->iViewportOrgY = Clamp32(int64_t{oy} + lp->rcMargins.top);
    lp->iViewportExtX = lp->iPrintableX;
    lp->iViewportExtY = lp->iPrintableY;
  }
  // Has to follow the branches, because the clip copies the final viewport.
  lp->iClipX = lp->iViewportOrgX;
  lp->iClipY = lp->iViewportOrgY;
  lp->iClipWidth = lp->iViewportExtX;
  lp->iClipHeight = lp->iViewportExtY;
  return TRUE;
}

}  // namespace velq::player
