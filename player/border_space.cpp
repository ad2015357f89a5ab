// The space borders take on a side: the width of a line in device units, the margins around the
// cells and the total size of the grid lines. Drawing the borders is the page output's concern.
#include "player/geometry.h"
#include "player/player.h"

namespace velq::player {

namespace jl = journal::layout;

namespace {

// Turns the job's border settings into device units and stores them in the physical page, where
// the cell size follows from what is left. InitializePhysicalBorders sets the order:
// GetBorderMargins must store the margins before FindTotalBorderSize, which reads them back when
// the job gives its own. The low byte of wBorderKind says which borders are wanted and the high
// byte gives the line style; the styles are tested in a fixed order and the first bit found wins.
constexpr WORD kCellBorders = 0x01, kPageBorders = 0x02;
constexpr WORD kSingleLine = 0x01, kSecondLine = 0x02, kCropMarks = 0x10, kCentredCropMarks = 0x20;

struct LineWidths {
  int32_t w1, w2;
};

LineWidths WidthsOf(const PlayerGlobals* g, const journal::JobFinishRec& jf, const PhysicalPage* p) {
  const bool both = (jf.wBorderKind & (kCellBorders | kPageBorders)) == (kCellBorders | kPageBorders);
  // With cell and page borders together the first line is a single unit, whatever width the job
  // asks for.
  const int32_t w1 = both ? 1 : GetBorderWidth(jf, jf.wLineWidth, p->iResolutionX, g->iBorderScale);
  return {w1, GetBorderWidth(jf, jf.wLineWidth2, p->iResolutionX, g->iBorderScale)};
}

bool LinesOn(const journal::JobFinishRec& jf) {
  return (jf.wJobFinishFlags & jl::kJfBorders) != 0 && (jf.wBorderKind & (kCellBorders | kPageBorders)) != 0;
}

}  // namespace

// A width of 10 in units of 100 per inch is 60 at a resolution of 600, and 30 with a scale of 500
// thousandths. Without units the width counts as device units already. The result is at least 1,
// so a zero width or gap still takes up a unit.
int32_t GetBorderWidth(const journal::JobFinishRec& jf, int32_t width, int32_t resolution, int32_t scale) {
  int64_t w = width;
  if (jf.wBorderUnits != 0) w = w * resolution / jf.wBorderUnits;
  if ((jf.wJobFinishFlags & jl::kJfScaledBorders) != 0) w = w * scale / 1000;
  if (w <= 0) w = 1;
  return Clamp32(w);
}

void GetBorderMargins(PlayerGlobals* g, PhysicalPage* p, BOOL flag) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  int32_t m[4] = {0, 0, 0, 0};  // left, top, right, bottom
  int32_t half = 0;
  const bool extra = (jf.wJobFinishFlags & jl::kJfBorderExtra) != 0;
  const bool cells = (jf.wBorderKind & kCellBorders) != 0;
  const bool both = (jf.wBorderKind & (kCellBorders | kPageBorders)) == (kCellBorders | kPageBorders);
  const WORD kind = jf.wBorderKind >> 8;
  bool done = false;
  if (extra) {
    for (int i = 0; i < 4; ++i) m[i] = GetBorderWidth(jf, jf.wBorderExtra[i], p->iResolutionX, g->iBorderScale);
    // Margins given by the job are final when there are no cell borders; otherwise the line style
    // can still set the half width, and the extra unit below can still be added.
    done = !cells;
  }
  if (!done && LinesOn(jf)) {
    const LineWidths w = WidthsOf(g, jf, p);
    if ((kind & kSingleLine) != 0) {
      if (!extra) m[0] = m[1] = m[2] = m[3] = w.w1;
      // Half a line is recorded only for single-line cell borders without page borders.
      if (cells && !both) half = w.w1 / 2;
    } else if ((kind & kSecondLine) != 0) {
      if (!extra) {
        m[0] = m[1] = w.w1;
        // The second line lies on the right and bottom: widths of 2 and 3 give margins of 2, 2, 5
        // and 5.
        m[2] = m[3] = Clamp32(int64_t{w.w1} + w.w2);
      }
    } else if ((kind & kCropMarks) != 0) {
      if (!extra) {
        const int32_t gap = GetBorderWidth(jf, jf.wLineGap, p->iResolutionX, g->iBorderScale);
        m[0] = m[1] = m[2] = m[3] = Clamp32(int64_t{w.w2} + gap);
      }
    } else if ((kind & kCentredCropMarks) != 0) {
      if (!extra) m[0] = m[1] = m[2] = m[3] = w.w2;
    }
    // Cell and page borders together need one more unit on each side, unless the caller's flag
    // suppresses it.
    if (!flag && both) {
      for (int32_t& v : m) v = Clamp32(int64_t{v} + 1);
      half = 0;
    }
  }
  p->iBorderLeft = m[0];
  p->iBorderTop = m[1];
  p->iBorderRight = m[2];
  p->iBorderBottom = m[3];
  p->iHalfBorderX = p->iHalfBorderY = half;
}

// Adds up the border space across the whole grid, not for one cell. Crop mark styles add nothing
// of their own here.
POINT FindTotalBorderSize(PlayerGlobals* g, const PhysicalPage* p, uint32_t rows, uint32_t columns) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  const int64_t c = columns, r = rows;
  int64_t x = 0, y = 0;
  if ((jf.wJobFinishFlags & jl::kJfBorderExtra) != 0) {
    x = c * (int64_t{p->iBorderLeft} + p->iBorderRight);
    y = r * (int64_t{p->iBorderTop} + p->iBorderBottom);
  } else if (LinesOn(jf)) {
    const LineWidths w = WidthsOf(g, jf, p);
    const WORD kind = jf.wBorderKind >> 8;
    if ((kind & kSingleLine) != 0) {
      // Neighbouring cells share a line, so 3 columns have 4 lines.
      x = w.w1 * (c + 1);
      y = w.w1 * (r + 1);
    } else if ((kind & kSecondLine) != 0) {
      x = c * (int64_t{w.w1} + w.w2);
      y = r * (int64_t{w.w1} + w.w2);
    }
  }
  if (LinesOn(jf) && (jf.wBorderKind & (kCellBorders | kPageBorders)) == (kCellBorders | kPageBorders)) {
    // The second set of borders adds one unit per grid line: 2 columns of single lines take 3 + 3
    // = 6 units.
    x += c + 1;
    y += r + 1;
  }
  return {Clamp32(x), Clamp32(y)};
}

BOOL InitializePhysicalBorders(PlayerGlobals* g, PhysicalPage* p, int32_t width, int32_t height, uint32_t rows,
                               uint32_t columns, BOOL noMatch, POINT* borderSize) {
  // Zero is refused before the divisions below. On a later failure the grid and border fields are
  // already set, but the cell fields and borderSize are untouched.
  if (rows == 0 || columns == 0 || rows > kMaxNupCells || columns > kMaxNupCells)
    return Fail(g, 1, "page.borders: a grid of " + std::to_string(columns) + " x " + std::to_string(rows) + " cells"),
           FALSE;
  const journal::JobFinishRec jf = JobFinishOf(g);
  p->wCellRows = static_cast<WORD>(rows);
  p->wCellColumns = static_cast<WORD>(columns);
  GetBorderMargins(g, p, noMatch);
  const POINT total = FindTotalBorderSize(g, p, rows, columns);
  p->iBorderSizeX = total.x;
  p->iBorderSizeY = total.y;
  int64_t cellW = 0, cellH = 0;
  if ((jf.wJobFinishFlags & jl::kJfLayout) != 0) {
    // In this mode only the right and bottom margins come off before the split, not the whole
    // grid's lines.
    cellW = (int64_t{width} - p->iBorderRight) / columns;
    cellH = (int64_t{height} - p->iBorderBottom) / rows;
  } else {
    // The division rounds down: a width of 1000 less 6 gives two cells of 497, and any remainder
    // belongs to no cell.
    cellW = (int64_t{width} - total.x) / columns;
    cellH = (int64_t{height} - total.y) / rows;
  }
  if (cellW <= 0 || cellH <= 0) return Fail(g, 1, "page.borders: the borders leave no room for a cell"), FALSE;
  p->iCellX = p->iCellY = 0;
  p->iCellWidth = Clamp32(cellW);
  p->iCellHeight = Clamp32(cellH);
  if (borderSize != nullptr) *borderSize = total;
  return TRUE;
}

// Treats the page as a grid of one cell with the given rectangle, which is stored unchecked.
void InitializeLogicalBorder(LogicalPage* lp, int32_t x, int32_t y, int32_t width, int32_t height) {
  lp->wBorderRows = lp->wBorderColumns = 1;
  lp->iBorderX = x;
  lp->iBorderY = y;
  lp->iBorderWidth = width;
  lp->iBorderHeight = height;
}

}  // namespace velq::player
