// The halves of a booklet sheet on either side of the fold, and the tiles of a poster.
#include <algorithm>
#include <cstdlib>

#include "player/geometry.h"
#include "player/player.h"

namespace velq::player {

namespace {

// Places one logical page on a physical page by filling in its window, viewport, clip and mark
// margins. The window is the page in its own units and the viewport its place in device units, so
// the ratio of their extents is the scale. Booklet pages are set against a fold at half the paper,
// with the parity of the index choosing the half. A poster tile gets the whole enlarged page,
// shifted so that the tile's own part lands on the sheet.
constexpr WORD kNoBookletTurn = 0x800;  // wPageChangeMode

}  // namespace

// Keeps the page at full size: window and viewport extents are equal, also after a turn, because
// both pairs are swapped.
BOOL GetBookletSize(PlayerGlobals* g, PhysicalPage* p, LogicalPage* lp, uint32_t index) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  int32_t w = lp->iPrintableX, h = lp->iPrintableY;
  RECT m = lp->rcMargins;
  lp->iWindowOrgX = lp->iWindowOrgY = 0;
  lp->iWindowExtX = w;
  lp->iWindowExtY = h;
  const bool landscape = p->wOrientation == 2;
  // A page with the sheet's own orientation must be turned to fit half of it. Its extents swap and
  // its margins are transposed, so the code below works in the sheet's axes.
  if (lp->wOrientation == p->wOrientation && (jf.wPageChangeMode & kNoBookletTurn) == 0) {
    lp->dwFlags |= kLogTurned;
    std::swap(w, h);
    std::swap(lp->iWindowExtX, lp->iWindowExtY);
    m = {m.top, m.left, m.bottom, m.right};
  }
  const int64_t fold = int64_t{landscape ? p->iPaperX : p->iPaperY} / 2;
  // The larger of the two margins across the fold serves both halves, which keeps facing pages
  // equally far from it.
  const int64_t gap = landscape ? std::max(m.left, m.right) : std::max(m.top, m.bottom);
  const bool second = index % 2 == 1;
  int64_t x = 0, y = 0;
  if (landscape) {
    // Subtracting the sheet's margin turns a paper position into a printable one. With a fold at
    // 500, a margin of 20, a gap of 30 and w = 400, the second half starts at 510 and the first at
    // 50, ending 30 before the fold.
    x = second ? fold + gap - p->rcMargins.left : fold - p->rcMargins.left - w - gap;
    y = std::max<int64_t>(0, int64_t{m.top} - p->rcMargins.top);
  } else {
    y = second ? fold + gap - p->rcMargins.top : fold - p->rcMargins.top - h - gap;
    x = std::max<int64_t>(0, int64_t{m.left} - p->rcMargins.left);
  }
  lp->iViewportOrgX = lp->iClipX = Clamp32(x);
  lp->iViewportOrgY = lp->iClipY = Clamp32(y);
  lp->iViewportExtX = lp->iClipWidth = w;
  lp->iViewportExtY = lp->iClipHeight = h;
  lp->rcMarkMargins = m;
  return TRUE;
}

// The gutter only reduces the size of the cell; the distance from the fold comes from the page's
// scaled margins. Both checks on the page's size guard later divisions.
BOOL GetScaledBookletSize(PlayerGlobals* g, PhysicalPage* p, LogicalPage* lp, uint32_t index) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  if (lp->iResolutionX <= 0 || lp->iPrintableX <= 0 || lp->iPrintableY <= 0)
    return Fail(g, 1, "page.booklet: a page without a size"), FALSE;
  const bool landscape = p->wOrientation == 2;
  // The gutter of the outermost sheet of a signature, in device units.
  int64_t gutter = jf.wBookletGutter;
  // Four pages make a sheet, and each sheet after the first adds one creep: 16 pages are 4 sheets,
  // so 3 creeps are added.
  if (jf.wSignaturePages != 0) gutter += int64_t{jf.wBookletCreep} * (jf.wSignaturePages / 4 - 1);
  if (jf.wBorderUnits != 0) gutter = gutter * p->iResolutionX / jf.wBorderUnits;
  gutter = std::clamp<int64_t>(gutter, 0, landscape ? p->iPrintableX : p->iPrintableY);
  // The difference between opposite margins comes off the cell because the page is placed relative
  // to the middle of the paper, not of the printable area.
  const int64_t spreadX = std::abs(int64_t{p->rcMargins.left} - p->rcMargins.right);
  const int64_t spreadY = std::abs(int64_t{p->rcMargins.top} - p->rcMargins.bottom);
  int64_t cellW = landscape ? (p->iPrintableX - gutter - spreadX) / 2 : p->iPrintableX - spreadX;
  int64_t cellH = landscape ? p->iPrintableY - spreadY : (p->iPrintableY - gutter - spreadY) / 2;
  if (cellW <= 0 || cellH <= 0) return Fail(g, 1, "jobfinish.wBookletGutter: the gutter leaves no room"), FALSE;
  const bool noTurn = (jf.wPageChangeMode & (kNoBookletTurn | 0x200)) != 0;
  const bool turned = lp->wOrientation == p->wOrientation && !noTurn;
  // The cell is swapped into the page's own axes before the fit; w and h are swapped back to the
  // sheet's axes afterwards.
  if (turned) {
    lp->dwFlags |= kLogTurned;
    std::swap(cellW, cellH);
  }
  SetManyUpPageScaling(g, p, landscape ? 2 : 1, landscape ? 1 : 2, (jf.wPageChangeMode & 0x200) != 0);
  int32_t w = lp->iPrintableX, h = lp->iPrintableY;
  ScaleImageSize(Clamp32(cellW), Clamp32(cellH), &w, &h, (jf.wPageChangeMode & kNoBookletTurn) == 0);
  // The page's full width in device units. A page of 4800 at 600 per inch is 2400 on a 300 per
  // inch device; if it was fitted to w = 1200, all four margins are halved.
  const int64_t converted = int64_t{lp->iPrintableX} * p->iResolutionX / lp->iResolutionX;
  if (converted <= 0) return Fail(g, 1, "page.booklet: a page size out of range"), FALSE;
  RECT m = {Clamp32(MulDiv64(lp->rcMargins.left, w, converted)), Clamp32(MulDiv64(lp->rcMargins.top, w, converted)),
            Clamp32(MulDiv64(lp->rcMargins.right, w, converted)), Clamp32(MulDiv64(lp->rcMargins.bottom, w, converted))};
  lp->iWindowOrgX = lp->iWindowOrgY = 0;
  lp->iWindowExtX = lp->iPrintableX;
  lp->iWindowExtY = lp->iPrintableY;
  if (turned) {
    std::swap(w, h);
    std::swap(lp->iWindowExtX, lp->iWindowExtY);
    m = {m.top, m.left, m.bottom, m.right};
  }
  const int64_t fold = int64_t{landscape ? p->iPaperX : p->iPaperY} / 2;
  const int64_t gap = landscape ? std::max(m.left, m.right) : std::max(m.top, m.bottom);
  const bool second = index % 2 == 1;
  int64_t x = 0, y = 0;
  if (landscape) {
    x = second ? fold + gap - p->rcMargins.left : fold - p->rcMargins.left - w - gap;
    // Centred on the paper along the fold and, unlike in GetBookletSize, not held at zero.
    y = (int64_t{p->iPaperY} - h) / 2 - p->rcMargins.top;
  } else {
    y = second ? fold + gap - p->rcMargins.top : fold - p->rcMargins.top - h - gap;
    x = (int64_t{p->iPaperX} - w) / 2 - p->rcMargins.left;
  }
  lp->iViewportOrgX = lp->iClipX = Clamp32(x);
  lp->iViewportOrgY = lp->iClipY = Clamp32(y);
  lp->iViewportExtX = lp->iClipWidth = w;
  lp->iViewportExtY = lp->iClipHeight = h;
  lp->rcMarkMargins = m;
  return TRUE;
}

BOOL GetPosterSize(PlayerGlobals* g, PhysicalPage* p, LogicalPage* lp) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  const int64_t s = jf.wScalePercent;
  // Tiles each way are the percentage rounded up to whole pages plus the extra ones: 250 percent
  // needs 3, or 4 with one extra.
  const int64_t k = (s + 99) / 100 + lp->iPosterExtraX, r = (s + 99) / 100 + lp->iPosterExtraY;
  if (s <= 100 || k <= 0 || r <= 0 || k > kMaxPosterTiles || r > kMaxPosterTiles || lp->iPosterTile < 0 ||
      lp->iPosterTile >= k * r)
    return Fail(g, 1, "page.poster: tile " + std::to_string(lp->iPosterTile) + " of a poster of " +
                          std::to_string(k) + " x " + std::to_string(r)),
           FALSE;
  // Tiles are numbered row by row from 0: with k = 3, tile 5 is column 2 of row 1.
  const int64_t column = lp->iPosterTile % k, row = lp->iPosterTile / k;
  p->iPosterTiles = static_cast<int32_t>(k * r);
  const int64_t W = lp->iPrintableX, H = lp->iPrintableY;
  const int64_t ox = lp->iPosterOverlapX, oy = lp->iPosterOverlapY;
  // The part of the last tile that the picture leaves empty, in percent of a page: at 250 percent
  // three tiles hold 300, so the excess is 50.
  const int64_t excess = s % 100 == 0 ? 0 : 100 - s % 100;
  const POINT base = ViewportPlacement(g, p, lp, 0, 0, Clamp32(-(W * excess / 100)), Clamp32(-(H * excess / 100)), FALSE);
  int64_t x = base.x, y = base.y;
  // Each column moves the picture by one overlap, so neighbouring tiles repeat a strip of width
  // ox. The position decides which column stays put: the first by default, the last when
  // right-aligned, the middle when centred, where three columns with ox = 100 move by -100, 0 and
  // 100.
  switch (jf.wPosition & 0x0F) {
    case kPosRight: x += lp->iPosterExtraX * W - (k - column - 1) * ox; break;
    case kPosCentreX: x += column * ox + lp->iPosterExtraX * W / 2 - ox * (k - 1) / 2; break;
    default: x += column * ox; break;
  }
  switch (jf.wPosition & 0xF0) {
    case kPosBottom: y += lp->iPosterExtraY * H - (r - row - 1) * oy; break;
    case kPosCentreY: y += row * oy + lp->iPosterExtraY * H / 2 - oy * (r - 1) / 2; break;
    default: y += row * oy; break;
  }
  lp->iWindowOrgX = lp->iWindowOrgY = 0;
  lp->iWindowExtX = lp->iPrintableX;
  lp->iWindowExtY = lp->iPrintableY;
  // With W = 1000, s = 250 and x = 0, column 2 has its origin at -2000 and an extent of 2500, so
  // only 500 units fall on the tile.
  const int64_t vx = x - column * W, vy = y - row * H, vw = W * s / 100, vh = H * s / 100;
  lp->iViewportOrgX = Clamp32(vx);
  lp->iViewportOrgY = Clamp32(vy);
  lp->iViewportExtX = Clamp32(vw);
  lp->iViewportExtY = Clamp32(vh);
  // The clip is the part of the scaled page that falls on this tile.
  const int64_t x0 = std::max<int64_t>(vx, 0), y0 = std::max<int64_t>(vy, 0);
  const int64_t x1 = std::min<int64_t>(vx + vw, p->iPrintableX), y1 = std::min<int64_t>(vy + vh, p->iPrintableY);
  lp->iClipX = Clamp32(x0);
  lp->iClipY = Clamp32(y0);
  // A tile that the picture misses gets an empty clip instead of a negative width.
  lp->iClipWidth = Clamp32(std::max<int64_t>(0, x1 - x0));
  lp->iClipHeight = Clamp32(std::max<int64_t>(0, y1 - y0));
  lp->rcMarkMargins = {0, 0, 0, 0};
  SetupPageScaling(g, p, static_cast<int32_t>(s));
  return TRUE;
}

}  // namespace velq::player
