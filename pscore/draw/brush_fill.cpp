// The brush fill: a path or a rectangle painted with a solid colour, the line colour of a
// brush, one of the six hatch styles, or a pattern (brush_pattern.cpp).
//
// A hatch brush without a two-entry palette draws black lines on white.
#include <cstdint>

#include "pscore/actions/resources_ids.h"
#include "pscore/draw/draw.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"

namespace velq::pscore {
namespace {

constexpr INT kHatchResource = PSRES_HATCH;
constexpr LONG kHatchLineWidth = 147;  // 0.574 in 24.8
constexpr ULONG kBlack = 0x000000, kWhite = 0xFFFFFF;

// The first multiple of s after the origin at or before v (remainders toward zero, made positive).
int64_t GridStart(int64_t v, int64_t origin, int64_t s) { return v - (((v - origin) % s) + s) % s; }

// Paints the path that the caller has already written, as the hatch fill does too; neither builds
// one from rclBounds.
BOOL SolidFill(const BrushFillRequest& r, ULONG colour) {
  SetDeviceColor(r.pdev, &colour);
  FillCurrentPath(r.pdev, r.flOptions);
  return TRUE;
}

}  // namespace

BOOL FillWithHatch(const BrushFillRequest& r, const RealizedBrush& rb) {
  PDEV* pdev = r.pdev;
  CoreOutput& out = pdev->out;
  const ULONG lines = PaletteEntry(rb, 1, kBlack);
  const ULONG background = rb.cColors >= 2 ? PaletteEntry(rb, 0, kWhite) : kWhite;
  // The line colour is set outside the save below, so it is in force again after the background
  // has been painted and the state restored.
  SetDeviceColor(pdev, &lines);
  // A high byte of 0xAA keeps the page between the lines, as in 0xAAF0; 0xF0F0 paints the
  // background first. Filling uses up the path, and the save and restore bring it back for the
  // clip.
  if (((r.rop4 >> 8) & 0xFF) != 0xAA) {
    if (!SaveGraphicsState(pdev)) return FALSE;
    SetDeviceColor(pdev, &background);
    FillCurrentPath(pdev, r.flOptions);
    if (!RestoreGraphicsState(pdev)) return FALSE;
  }
  if ((pdev->gs.fGState & kGStateHatchSent) == 0) {
    if (!SendPSResource(pdev, kHatchResource)) return FALSE;
    pdev->gs.fGState |= kGStateHatchSent;
  }
  if (!SaveGraphicsState(pdev)) return FALSE;
  WriteString(out, (r.flOptions & FP_WINDINGMODE) != 0 ? "clip n " : "eoclip n ", kModePostScript);
  SetLineWidth(pdev, kHatchLineWidth);
  // The line spacing: a resolution of 600 gives 40. Below 15 the quotient would be 0, so 1 is used
  // to keep the divisions valid.
  const int64_t s = UnitResolution(pdev) / 15 > 0 ? UnitResolution(pdev) / 15 : 1;
  const int64_t ox = r.pptlBrushOrg != nullptr ? r.pptlBrushOrg->x : 0;
  const int64_t oy = r.pptlBrushOrg != nullptr ? r.pptlBrushOrg->y : 0;
  const RECTL& b = r.rclBounds;
  // The grid hangs on the brush origin, so neighbouring areas line up. With s = 40, origin 0 and
  // an area from 50 to 130, x0 is 40 and w is rounded up to 120, which covers 40 to 160; the clip
  // trims the excess.
  const int64_t x0 = GridStart(b.left, ox, s), y0 = GridStart(b.top, oy, s);
  const int64_t w = s * ((b.right - x0 + s - 1) / s > 0 ? (b.right - x0 + s - 1) / s : 0);
  const int64_t h = s * ((b.bottom - y0 + s - 1) / s > 0 ? (b.bottom - y0 + s - 1) / s : 0);
  auto I = [](int64_t v) { return static_cast<INT>(v); };
  const ULONG style = rb.iHatch;
  if (style == HS_HORIZONTAL || style == HS_CROSS) {
    WritePrintf(out, "%d %d %d %d %d htxh ", I(s), I(w), I(x0), I(y0), I(h / s));
  }
  if (style == HS_VERTICAL || style == HS_CROSS) {
    WritePrintf(out, "%d %d %d %d %d htxv ", I(s), I(h), I(x0), I(y0), I(w / s));
  }
  if (style == HS_BDIAGONAL || style == HS_DIAGCROSS) {
    // Diagonals have to cross both sides of the area, hence the count (w + h) / s: 120 by 80 at 40
    // gives 5.
    WritePrintf(out, "%d %d %d %d htxbd ", I(s), I(x0), I(y0), I((w + h) / s));
  }
  if (style == HS_FDIAGONAL || style == HS_DIAGCROSS) {
    WritePrintf(out, "%d %d %d %d htxfd ", I(s), I(x0), I(y0 + h), I((w + h) / s));
  }
  return RestoreGraphicsState(pdev);
}

BOOL FillWithBrush(const BrushFillRequest& r) {
  if (r.pdev == nullptr || r.pbo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The realized brush is fetched only when there is no solid colour, and a failed realization
  // fails the fill.
  if (r.pbo->iSolidColor != 0xFFFFFFFFu) return SolidFill(r, r.pbo->iSolidColor);
  const auto* rb = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(r.pbo));
  if (rb == nullptr) return FALSE;
  if (rb->iHatch == HS_DDI_MAX) return SolidFill(r, PaletteEntry(*rb, 1, kBlack));
  if (rb->iHatch < HS_DDI_MAX) return FillWithHatch(r, *rb);
  return FillWithPattern(r, *rb);
}

}  // namespace velq::pscore
