// Borders and crop marks drawn on the printer DC while the side's mapping holds (one unit per
// device unit over the printable area): lines around each logical page or around the cells of a
// side, an offset shadow line, and crop marks at the corners of a logical page.
#include "platform/gdi/dc_state.h"
#include "platform/gdi/drawing.h"
#include "player/geometry.h"
#include "player/player.h"

namespace velq::player {

namespace jl = journal::layout;

namespace {

// These bits sit in the low byte of wBorderKind. With both set, FirstWidth gives a one-unit line
// and the cell pass drops its shadow line.
constexpr WORD kCellBorders = 0x01, kPageBorders = 0x02, kBothBorders = kCellBorders | kPageBorders;
// These are tested against wBorderKind shifted right by 8. A value of 0x0102 therefore means page
// borders (0x02) drawn as a single line (0x01).
constexpr WORD kSingleLine = 0x01, kSecondLine = 0x02, kNoFrame = 0x04, kCropMarks = 0x10, kCentredCropMarks = 0x20;
constexpr WORD kStyleNone = 1, kNoMarksOnBacks = 22;
constexpr DWORD kPageHalfTurn = 0x4;

int PenStyleOf(WORD lineStyle) {
  switch (lineStyle) {
    case kStyleNone: return PS_NULL;
    case 3: return PS_DASH;
    case 4: return PS_DOT;
    case 5: return PS_DASHDOT;
    case 6: return PS_DASHDOTDOT;
    default: return PS_SOLID;
  }
}

// A cosmetic pen of the style for a one-unit styled line, otherwise a geometric flat-capped pen.
HPEN BorderPen(const journal::JobFinishRec& jf, int32_t width) {
  const int style = PenStyleOf(jf.wLineStyle);
  LOGBRUSH lb{BS_SOLID, jf.crBorder, 0};
  // GDI accepts a cosmetic pen only with width 1, so wider styled lines take the geometric branch
  // below.
  if (width == 1 && style != PS_SOLID) return ExtCreatePen(PS_COSMETIC | static_cast<DWORD>(style), 1, &lb, 0, nullptr);
  return ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | static_cast<DWORD>(style), static_cast<DWORD>(width), &lb, 0,
                      nullptr);
}

// Callers add offsets and widths in 64 bits, and the result is clamped here, so an extreme box
// cannot wrap round to the other side of the page.
void Line(HDC hdc, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  MoveToEx(hdc, Clamp32(x0), Clamp32(y0), nullptr);
  LineTo(hdc, Clamp32(x1), Clamp32(y1));
}

// The first line's width: one unit when both border kinds are asked for.
int32_t FirstWidth(const journal::JobFinishRec& jf, int32_t scale, int32_t resolution) {
  if ((jf.wBorderKind & kBothBorders) == kBothBorders) return 1;
  return GetBorderWidth(jf, jf.wLineWidth, resolution, scale);
}

// Whether borders of the kind bit are drawn on the side at all.
bool BordersOn(const journal::JobFinishRec& jf, const PhysicalPage* p, WORD kindBit) {
  if ((jf.wJobFinishFlags & jl::kJfBorders) == 0 || jf.wLineStyle == kStyleNone) return false;
  // The null test has to stand before the dwFlags tests here and on the next line. Callers rely on
  // it too and use p freely once this function has returned true.
  if ((jf.wBorderKind & kindBit) == 0 || p == nullptr || (p->dwFlags & kPhysInstruction) != 0) return false;
  return !(jf.wBorderMarks == kNoMarksOnBacks && (p->dwFlags & kPhysBack) != 0);
}

}  // namespace

// Draws columns + 1 vertical and rows + 1 horizontal lines, and the shadow of the first cell when
// secondLine is set. The DC is left as it was found.
void DrawBorder(PlayerGlobals* g, const BorderBox& box, BOOL secondLine, BOOL logical, int32_t scale,
                int32_t resolution) {
  // The upper limit bounds the two line loops, and returning before SaveDC means there is no saved
  // state to undo.
  if (g->hdc == nullptr || box.rows == 0 || box.columns == 0 || box.rows > kMaxNupCells ||
      box.columns > kMaxNupCells)
    return;
  const journal::JobFinishRec jf = JobFinishOf(g);
  const HDC hdc = g->hdc;
  const int saved = SaveDC(hdc);
  if (saved == 0) return;
  const int64_t w1 = FirstWidth(jf, scale, resolution);
  SetROP2(hdc, R2_COPYPEN);
  HPEN pen = BorderPen(jf, static_cast<int32_t>(w1));
  HPEN pen2 = nullptr;
  if (pen != nullptr) {
    SelectObject(hdc, pen);
    const int64_t half = w1 / 2;
    int64_t x0 = 0, y0 = 0, stepX = 0, stepY = 0;
    if (logical) {
      // Around a logical page: outside the box, each cell apart from the next by a line width.
      x0 = int64_t{box.x} - half;
      y0 = int64_t{box.y} - half;
      // Example: x 100, cellWidth 50, w1 4 and two columns give x0 98 and a step of 54. The lines
      // are centred at 98, 152 and 206 and cover 96-100, 150-154 and 204-208, so both cells keep
      // their full 50 units.
      stepX = int64_t{box.cellWidth} + w1;
      stepY = int64_t{box.cellHeight} + w1;
    } else {
      x0 = int64_t{box.x} + half;
      y0 = int64_t{box.y} + half;
      // Here the lines take their width from the cells. With the same numbers the centres are 102,
      // 152 and 202, and the first line begins exactly on the box's left edge.
      stepX = box.cellWidth;
      stepY = box.cellHeight;
    }
    const int64_t xLast = x0 + stepX * box.columns, yLast = y0 + stepY * box.rows;
    const bool frame = ((jf.wBorderKind >> 8) & kNoFrame) == 0;
    for (uint32_t i = 0; i <= box.columns; ++i) {
      // Without a frame only the inner separators remain, so a box of one column gets no vertical
      // line at all.
      if (!frame && (i == 0 || i == box.columns)) continue;
      const int64_t x = x0 + stepX * i;
      // The geometric pen has flat caps that stop at the end point, so the line is lengthened by
      // half a width at both ends to fill the corners.
      Line(hdc, x, y0 - half, x, yLast + half);
    }
    for (uint32_t j = 0; j <= box.rows; ++j) {
      if (!frame && (j == 0 || j == box.rows)) continue;
      const int64_t y = y0 + stepY * j;
      Line(hdc, x0 - half, y, xLast + half, y);
    }
  }
  // The shadow has its own pen and is drawn even if the first pen could not be made.
  if (secondLine) {
    // The shadow of the first cell, offset by the gap.
    const int64_t w2 = GetBorderWidth(jf, jf.wLineWidth2, resolution, scale);
    const int64_t d = GetBorderWidth(jf, jf.wLineGap, resolution, scale);
    const int64_t h2 = w2 / 2;
    const int64_t x = box.x, y = box.y, w = box.cellWidth, h = box.cellHeight;
    pen2 = BorderPen(jf, static_cast<int32_t>(w2));
    if (pen2 != nullptr) {
      SelectObject(hdc, pen2);
      // On a half-turned page the shadow goes to the left of and above the cell, so that it
      // appears on the lower right when the sheet is read.
      if ((g->dwPageFlags & kPageHalfTurn) != 0) {
        Line(hdc, x - h2, y - d - h2 - w1, x - h2, y + h - d);
        Line(hdc, x - d - h2 - w1, y - h2, x + w - d, y - h2);
      } else {
        // Example: x 100, w 50, w1 4 and w2 2 centre this line at 155. It covers 154-156, directly
        // outside a first line at 150-154. The gap d does not move it sideways but starts it
        // lower, at y + d.
        Line(hdc, x + w + w1 + h2, y + d, x + w + w1 + h2, y + d + h + w1 + h2);
        Line(hdc, x + d, y + h + w1 + h2, x + d + w + w1 + h2, y + h + w1 + h2);
      }
    }
  }
  // Restoring comes before deleting because GDI does not delete a pen that is still selected in a
  // DC.
  RestoreDC(hdc, saved);
  if (pen != nullptr) DeleteObject(pen);
  if (pen2 != nullptr) DeleteObject(pen2);
}

void DrawCropMark(PlayerGlobals* g, const BorderBox& box, int32_t scale, int32_t resolution) {
  if (g->hdc == nullptr) return;
  const journal::JobFinishRec jf = JobFinishOf(g);
  const WORD kind = jf.wBorderKind >> 8;
  if ((kind & (kCropMarks | kCentredCropMarks)) == 0) return;
  const HDC hdc = g->hdc;
  const int saved = SaveDC(hdc);
  if (saved == 0) return;
  const int64_t w1 = FirstWidth(jf, scale, resolution);
  SetROP2(hdc, R2_COPYPEN);
  HPEN pen = BorderPen(jf, static_cast<int32_t>(w1));
  if (pen != nullptr) {
    SelectObject(hdc, pen);
    // For crop marks the second line's fields are reused: wLineWidth2 is the length of a mark and
    // wLineGap its distance from the corner.
    const int64_t length = GetBorderWidth(jf, jf.wLineWidth2, resolution, scale);
    const int64_t gap = GetBorderWidth(jf, jf.wLineGap, resolution, scale);
    // The corners of the box widened by the pen's width, and the way out of each.
    const int64_t left = int64_t{box.x} - w1, top = int64_t{box.y} - w1;
    const int64_t right = int64_t{box.x} + int64_t{box.cellWidth} * box.columns + w1;
    const int64_t bottom = int64_t{box.y} + int64_t{box.cellHeight} * box.rows + w1;
    // The signs point away from the box, so one pair of formulas serves all four corners.
    const struct {
      int64_t x, y, dx, dy;
    } corners[4] = {{left, top, -1, -1}, {right, top, 1, -1}, {right, bottom, 1, 1}, {left, bottom, -1, 1}};
    for (const auto& c : corners) {
      if ((kind & kCropMarks) != 0) {
        // With left 96, gap 6 and length 20, the mark at the left corners runs from 90 out to 70,
        // leaving the corner itself clear.
        Line(hdc, c.x + c.dx * gap, c.y, c.x + c.dx * (gap + length), c.y);
        Line(hdc, c.x, c.y + c.dy * gap, c.x, c.y + c.dy * (gap + length));
      } else {
        // The centred form is a cross through the corner, 2 * length across, and ignores the gap.
        // It is used only if kCropMarks is not set as well.
        Line(hdc, c.x - length, c.y, c.x + length, c.y);
        Line(hdc, c.x, c.y - length, c.x, c.y + length);
      }
    }
  }
  RestoreDC(hdc, saved);
  if (pen != nullptr) DeleteObject(pen);
}

void DrawBordersOnLogicalPage(PlayerGlobals* g, const LogicalPage* lp) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  const PhysicalPage* p = g->lpCurPhysPage;
  if (lp == nullptr || !BordersOn(jf, p, kPageBorders)) return;
  const BorderBox box{lp->iBorderX, lp->iBorderY, lp->iBorderWidth, lp->iBorderHeight, lp->wBorderRows,
                      lp->wBorderColumns};
  const WORD kind = jf.wBorderKind >> 8;
  // The first matching style wins: a single line hides a requested shadow, and either of them
  // hides crop marks.
  if ((kind & kSingleLine) != 0)
    DrawBorder(g, box, FALSE, TRUE, g->iBorderScale, p->iResolutionX);
  else if ((kind & kSecondLine) != 0)
    DrawBorder(g, box, TRUE, TRUE, g->iBorderScale, p->iResolutionX);
  else if ((kind & (kCropMarks | kCentredCropMarks)) != 0)
    DrawCropMark(g, box, g->iBorderScale, p->iResolutionX);
}

void DrawBordersOnPhysicalPage(PlayerGlobals* g, const PhysicalPage* p) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  if (!BordersOn(jf, p, kCellBorders)) return;
  const BorderBox box{p->iCellX, p->iCellY, p->iCellWidth, p->iCellHeight, p->wCellRows, p->wCellColumns};
  const WORD kind = jf.wBorderKind >> 8;
  // kNoFrame alone is enough to get here, and DrawBorder then leaves out the outer lines. Crop
  // marks have no branch for a side.
  if ((kind & (kSingleLine | kNoFrame)) != 0) {
    DrawBorder(g, box, FALSE, FALSE, g->iBorderScale, p->iResolutionX);
  } else if ((kind & kSecondLine) != 0) {
    // With both kinds on, the cells get plain one-unit lines and the shadow is left to the logical
    // pages.
    const bool both = (jf.wBorderKind & kBothBorders) == kBothBorders;
    DrawBorder(g, box, both ? FALSE : TRUE, FALSE, g->iBorderScale, p->iResolutionX);
  }
}

}  // namespace velq::player
