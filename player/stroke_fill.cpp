// Record 30: a path stroked, filled or both, with its pen, its brush, its mix and its clip. The
// DC's state is that of the logical page again after the record, drawn or not.
#include "platform/gdi/dc_state.h"
#include "platform/gdi/paths.h"
#include "player/objects.h"

namespace velq::player {

using namespace journal;

namespace {

constexpr int kMaxRop2 = 16;  // R2_BLACK to R2_WHITE

}  // namespace

int32_t StrokeAndFillRecord(PlayerGlobals* g, const Record& r) {
  const PathRecord& p = r.path;
  if (g->hdc == nullptr) return g->iError;
  const int fgMix = p.mix & 0xFF, bgMix = p.mix >> 8;
  if (fgMix < 1 || fgMix > kMaxRop2 || bgMix < 1 || bgMix > kMaxRop2)
    return FailAt(g, 1, "path.mix: mix " + std::to_string(p.mix) + " is no pair of ROP2 codes", r.pos);
  if (p.fillMode > WINDING) return FailAt(g, 1, "path.fillmode: fill mode " + std::to_string(p.fillMode), r.pos);
  const bool fill = (p.flags & layout::kPathFill) != 0, stroke = (p.flags & layout::kPathStroke) != 0;

  // 1. The pen and the brush; a failed selection skips the record.
  HGDIOBJ stockPen = nullptr, stockBrush = nullptr;
  bool penSelected = false, brushSelected = false;
  int32_t result = 0;
  if (p.penId == 0) {
    stockPen = SelectObject(g->hdc, GetStockObject(NULL_PEN));
  } else {
    result = jfSelectPen(g, p.penId);
    penSelected = result == 0;
  }
  if (result == 0) {
    if (p.brush == 0) {
      stockBrush = SelectObject(g->hdc, GetStockObject(NULL_BRUSH));
    } else {
      result = jfSelectBrush(g, p.brush);
      brushSelected = result == 0;
    }
  }

  int oldFill = 0, oldRop = 0, oldBk = 0;
  if (result == 0) {
    // 2. Fill mode, mix and background mode.
    if (fill && p.fillMode != 0) oldFill = SetPolyFillMode(g->hdc, p.fillMode);
    oldRop = SetROP2(g->hdc, fgMix);
    oldBk = SetBkMode(g->hdc, fgMix == bgMix ? OPAQUE : TRANSPARENT);
    // 3. The clip, the path, the drawing. A plain filled rectangle may become a PatBlt.
    const BOOL rectangle = fill && p.penId == 0 && p.brush != 0 && g->iPathDepth == 0;
    if (jfReadClippingList(g, p.clip) == 0 && jfReadPathRecordSub(g, p.path, rectangle) == 0) {
      BOOL drawn = TRUE;
      if (stroke && fill) drawn = StrokeAndFillPath(g->hdc);
      else if (stroke) drawn = StrokePath(g->hdc);
      else drawn = FillPath(g->hdc);
      if (!drawn) FailAt(g, 1, "path: the path cannot be drawn", r.pos);
    }
  }

  // 4. Clean-up, whatever happened above.
  SelectClipRgn(g->hdc, static_cast<HRGN>(g->hrgnClip));
  if (oldRop != 0) SetROP2(g->hdc, oldRop);
  if (oldBk != 0) SetBkMode(g->hdc, oldBk);
  if (oldFill != 0) SetPolyFillMode(g->hdc, oldFill);
  if (penSelected) jfUnSelectPen(g, p.penId);
  if (stockPen != nullptr) SelectObject(g->hdc, stockPen);
  if (brushSelected) jfUnSelectBrush(g, p.brush);
  if (stockBrush != nullptr) SelectObject(g->hdc, stockBrush);
  return g->iError;
}

}  // namespace velq::player
