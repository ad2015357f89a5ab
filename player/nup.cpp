// N-up: whether a sheet turns for its cells, the scale of the cells, and the cell, size and turn
// of each logical page on its side.
#include <algorithm>

#include "player/geometry.h"
#include "player/player.h"

namespace velq::player {

namespace jl = journal::layout;

namespace {

// While this bit of wPageChangeMode is set, SetManyUpPageScaling does not swap a cell's sides and
// GetMultiUpSize leaves each page unturned.
constexpr WORD kNoOrientationMatch = 0x200;  // wPageChangeMode

// Falls back to the first page when all of them are blank, so the result is null only for a side
// without logical pages.
const LogicalPage* FirstPrinted(const PhysicalPage* p) {
  for (const LogicalPage* lp = p->lpLogPages; lp != nullptr; lp = lp->next)
    if ((lp->dwFlags & kLogBlank) == 0) return lp;
  return p->lpLogPages;
}

// Orientation 2 alone counts as landscape; a side without pages counts as portrait.
bool FirstIsPortrait(const PhysicalPage* p) {
  const LogicalPage* first = FirstPrinted(p);
  return first == nullptr || first->wOrientation != 2;
}

// Both callers divide by the grid's columns and rows, so this check has to come before their
// arithmetic.
bool GridOk(PlayerGlobals* g, const journal::JobFinishRec& jf) {
  if (jf.wNupColumns == 0 || jf.wNupRows == 0 || jf.wNupColumns > kMaxNupCells || jf.wNupRows > kMaxNupCells) {
    Fail(g, 1, "jobfinish.wNupColumns: a grid of " + std::to_string(jf.wNupColumns) + " x " +
                   std::to_string(jf.wNupRows) + " cells");
    return false;
  }
  return true;
}

}  // namespace

// The return value reports success and *turn carries the answer. With wRotKind 1 the first printed
// page's orientation decides; otherwise the shape of a cell does.
BOOL GetMultiUpLayout(PlayerGlobals* g, PhysicalPage* p, BOOL* turn) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  *turn = FALSE;
  if (!GridOk(g, jf)) return FALSE;
  if (jf.wRotKind == 1) {
    const bool portrait = FirstIsPortrait(p);
    *turn = portrait ? jf.wRotPortrait == 2 : jf.wRotLandscape == 1;
    // GetMultiUpSize hands this flag to GetMultiUpPosition, so the layout has to be settled before
    // cells are placed.
    if ((portrait ? jf.bRotFlip1 : jf.bRotFlip2) != 0) p->dwFlags |= kPhysNupTurned;
    return TRUE;
  }
  POINT border{};
  if (!InitializePhysicalBorders(g, p, p->iPrintableX, p->iPrintableY, jf.wNupRows, jf.wNupColumns,
                                 (jf.wPageChangeMode & kNoOrientationMatch) != 0, &border))
    return FALSE;
  // A cell wider than high turns the sheet. Without borders, paper of 4800 x 6600 in one column
  // and two rows gives cells 4800 wide and 3300 high, so it turns; two columns and one row give
  // 2400 by 6600, so it does not.
  const int64_t cellHigh = (int64_t{p->iPaperY} - border.y) / jf.wNupRows;
  const int64_t cellWide = (int64_t{p->iPaperX} - border.x) / jf.wNupColumns;
  *turn = cellHigh < cellWide;
  return TRUE;
}

// Both scales are in thousandths and stay at 1000 when there is no layout or a divisor would be
// zero.
void SetManyUpPageScaling(PlayerGlobals* g, PhysicalPage* p, uint32_t columns, uint32_t rows, BOOL noMatch) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  g->iBorderScale = 1000;
  p->iScale = 1000;
  if ((jf.wJobFinishFlags & jl::kJfLayout) == 0 || columns == 0 || rows == 0 || p->iPrintableX <= 0 ||
      p->iPrintableY <= 0)
    return;
  int64_t w = p->iPrintableX / columns, h = p->iPrintableY / rows;
  if (!noMatch) {
    // A cell lying the other way from the side is measured turned. For 4800 x 6600 in one column
    // and two rows, the 4800 x 3300 cell becomes 3300 x 4800, giving ratios 687 and 727 and an
    // iScale of 687.
    const bool pagePortrait = p->iPrintableX < p->iPrintableY, cellPortrait = w < h;
    if (pagePortrait != cellPortrait && w != h) std::swap(w, h);
  }
  const int64_t rx = 1000 * w / p->iPrintableX, ry = 1000 * h / p->iPrintableY;
  p->iScale = Clamp32(std::min(rx, ry));
  // Uses the width alone and cuts to whole percents before going back to thousandths: 3300 of 4800
  // gives 68, then 680.
  g->iBorderScale = Clamp32(100 * w / p->iPrintableX * 10);
}

BOOL GetMultiUpSize(PlayerGlobals* g, PhysicalPage* p, LogicalPage* lp, uint32_t index) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  if (!GridOk(g, jf)) return FALSE;
  if (lp->iResolutionX <= 0 || lp->iResolutionY <= 0 || lp->iPaperX <= 0 || lp->iPaperY <= 0)
    return Fail(g, 1, "page.nup: a page without a size"), FALSE;
  uint32_t columns = jf.wNupColumns, rows = jf.wNupRows;
  const bool landscape = p->wOrientation == 2;
  // The grid is given for a portrait side, so 2 x 1 becomes 1 x 2 on a landscape one.
  if (landscape) std::swap(columns, rows);
  const bool noMatch = (jf.wPageChangeMode & kNoOrientationMatch) != 0;
  // The index wraps within the side: with four cells, page 5 takes cell 1.
  const POINT cell = GetMultiUpPosition(g, index % (columns * rows), columns, rows, landscape,
                                        (p->dwFlags & kPhysNupTurned) != 0);
  SetManyUpPageScaling(g, p, columns, rows, noMatch);
  POINT border{};
  if (!InitializePhysicalBorders(g, p, p->iPrintableX, p->iPrintableY, rows, columns, noMatch, &border)) return FALSE;

  // The pitch steps from cell to cell over the whole printable area, while the usable size is what
  // the borders leave inside a cell.
  const int64_t pitchX = p->iPrintableX / columns, pitchY = p->iPrintableY / rows;
  int64_t usableX = (int64_t{p->iPrintableX} - border.x) / columns;
  int64_t usableY = (int64_t{p->iPrintableY} - border.y) / rows;
  if (usableX <= 0 || usableY <= 0) return Fail(g, 1, "page.nup: the borders leave no room for a cell"), FALSE;
  const int64_t paperX = int64_t{lp->iPaperX} * p->iResolutionX / lp->iResolutionX;
  const int64_t paperY = int64_t{lp->iPaperY} * p->iResolutionY / lp->iResolutionY;
  // Dividing by the resolution can round a tiny page down to 0, and paperX is a divisor below. The
  // upper bound keeps the casts to int32_t exact.
  if (paperX <= 0 || paperY <= 0 || paperX > INT32_MAX || paperY > INT32_MAX)
    return Fail(g, 1, "page.nup: a page size out of range at the side's resolution"), FALSE;

  // Turning the page into its cell.
  const bool refPortrait = jf.bRotFlip3 != 0 ? !landscape : FirstIsPortrait(p);
  bool turn = false;
  if (jf.wRotMode == 1) {
    const WORD wanted = FirstIsPortrait(p) ? jf.wRotPortrait2 : jf.wRotLandscape2;
    turn = !noMatch && lp->wOrientation != wanted;
  } else if (!noMatch) {
    const bool cellWide = usableX > usableY, cellHigh = usableY > usableX;
    // A 2400 x 3300 page turns in a 3300 x 2400 cell. A square page turns whenever the cell is not
    // square.
    turn = (paperX < paperY && cellWide) || (paperX > paperY && cellHigh) || (paperX == paperY && usableX != usableY);
  }
  if (turn) {
    lp->dwFlags |= kLogTurned;
    if ((refPortrait ? jf.wAnglePortrait : jf.wAngleLandscape) != 270) lp->dwFlags |= kLogTurnDirection;
    // From here the cell is measured along the page's own axes, so fitting and margins need no
    // case for turned pages; the extents are swapped back at the end.
    std::swap(usableX, usableY);
  }

  int32_t w = static_cast<int32_t>(paperX), h = static_cast<int32_t>(paperY);
  ScaleImageSize(Clamp32(usableX), Clamp32(usableY), &w, &h, TRUE);
  // All four margins use the one ratio w / paperX: with w 1200 and paperX 2400, a margin of 100
  // becomes 50.
  const int64_t sl = MulDiv64(lp->rcMargins.left, w, paperX), sr = MulDiv64(lp->rcMargins.right, w, paperX);
  const int64_t st = MulDiv64(lp->rcMargins.top, w, paperX), sb = MulDiv64(lp->rcMargins.bottom, w, paperX);
  const POINT at = ViewportPlacement(g, p, lp, Clamp32(usableX), Clamp32(usableY), w, h, FALSE);

  // Cells after the first column or row move back by half a border, and the scaled margin then
  // leads to the printable corner.
  lp->iViewportOrgX = Clamp32(cell.x * pitchX + at.x - (cell.x > 0 ? p->iHalfBorderX : 0) + sl);
  lp->iViewportOrgY = Clamp32(cell.y * pitchY + at.y - (cell.y > 0 ? p->iHalfBorderY : 0) + st);
  int64_t extX = w - sl - sr, extY = h - st - sb;
  if (extX <= 0 || extY <= 0) return Fail(g, 1, "page.nup: the margins fill the whole cell"), FALSE;
  lp->iViewportExtX = Clamp32(extX);
  lp->iViewportExtY = Clamp32(extY);
  lp->iWindowOrgX = lp->iWindowOrgY = 0;
  lp->iWindowExtX = lp->iPrintableX;
  lp->iWindowExtY = lp->iPrintableY;
  lp->iClipX = lp->iViewportOrgX;
  lp->iClipY = lp->iViewportOrgY;
  // The clip is one unit larger than the viewport each way: an extent of 500 gives 501.
  lp->iClipWidth = Clamp32(extX + 1);
  lp->iClipHeight = Clamp32(extY + 1);
  lp->rcMarkMargins = {p->iBorderLeft, p->iBorderTop, p->iBorderRight, p->iBorderBottom};
  if (turn) {
    // Viewport, clip and window extents are swapped together, so each window axis stays paired
    // with its viewport axis. The border call below needs the final values.
    std::swap(lp->iViewportExtX, lp->iViewportExtY);
    std::swap(lp->iClipWidth, lp->iClipHeight);
    std::swap(lp->iWindowExtX, lp->iWindowExtY);
  }
  InitializeLogicalBorder(lp, lp->iViewportOrgX, lp->iViewportOrgY, lp->iViewportExtX, lp->iViewportExtY);
  return TRUE;
}

}  // namespace velq::player
