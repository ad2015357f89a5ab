// The path entries of the core: DrvStrokePath, DrvFillPath, DrvStrokeAndFillPath and DrvPaint,
// and the mix to rop4 table of the brush fill.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "pscore/document/document_control.h"
#include "pscore/draw/draw.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"

namespace velq::pscore {
namespace {

constexpr MIX kMixNop = 0x0B0B;
constexpr ULONG kNonSolidStroke = 0x7F7F7F;
// The rop3 of each binary raster operation, by its low four bits (R2_WHITE, 16, gives 0).
constexpr BYTE kRopOfMix[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                                0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};

bool InBracket(const PDEV* pdev) { return (pdev->out.dwPageFlags & kPagePathBracket) != 0; }

LONG Clamp(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// The path's bounds in device units; the far edges one further (fills) or rounded up (strokes).
RECTL FillBounds(PATHOBJ* ppo) {
  RECTFX fx{};
  PATHOBJ_vGetBounds(ppo, &fx);
  return RECTL{fx.xLeft >> 4, fx.yTop >> 4, (fx.xRight >> 4) + 1, (fx.yBottom >> 4) + 1};
}

// The largest factor by which the transform stretches a length (its largest singular value).
double LargestScale(XFORMOBJ* pxo) {
  FLOATOBJ_XFORM m{1, 0, 0, 1, 0, 0};
  if (pxo == nullptr || XFORMOBJ_iGetFloatObjXform(pxo, &m) == DDI_ERROR) return 1.0;
  const double a = m.eM11, b = m.eM12, c = m.eM21, d = m.eM22;
  const double s = a * a + b * b + c * c + d * d;
  const double det = a * d - b * c;
  const double disc = std::max(0.0, s * s - 4 * det * det);
  return std::sqrt((s + std::sqrt(disc)) / 2);
}

// What a stroke may paint: the path's bounds grown by half the line's device width (the miter
// reach with miter joins, the square cap's corner with square caps), at least one pixel.
RECTL StrokeTarget(PATHOBJ* ppo, const LINEATTRS& la, XFORMOBJ* pxo) {
  RECTFX fx{};
  PATHOBJ_vGetBounds(ppo, &fx);
  double half = 1.0;
  if ((la.fl & LA_GEOMETRIC) != 0) {
    double reach = 1.0;
    if (la.iJoin == JOIN_MITER) reach = std::max(reach, static_cast<double>(std::max(la.eMiterLimit, 1.0f)));
    if (la.iEndCap == ENDCAP_SQUARE) reach = std::max(reach, std::sqrt(2.0));
    half = std::fabs(static_cast<double>(la.elWidth.e)) * LargestScale(pxo) * reach / 2;
  } else {
    half = std::max<double>(1.0, (std::fabs(static_cast<double>(la.elWidth.l)) + 1) / 2);
  }
  if (!std::isfinite(half) || half > 0x7FFFFFF) half = 0x7FFFFFF;
  const int64_t grow = static_cast<int64_t>(std::ceil(half)) + 1;
  return RECTL{Clamp((fx.xLeft >> 4) - grow), Clamp((fx.yTop >> 4) - grow), Clamp(((fx.xRight + 15) >> 4) + grow),
               Clamp(((fx.yBottom + 15) >> 4) + grow)};
}

void Paint(PDEV* pdev, const LINEATTRS& la, XFORMOBJ* pxo) {
  if ((la.fl & LA_GEOMETRIC) != 0) SetPathTransform(pdev, &la, pxo);
  WriteString(pdev->out, "s\n", kModePostScript);
  EndPathTransform(pdev);
}

// The path alone (path-bracket mode, or a stroke that paints nothing): an open embedded-data
// section stays open around it.
BOOL WritePathOnly(PDEV* pdev, PATHOBJ* ppo) {
  CoreOutput& out = pdev->out;
  const BOOL locked = out.fDataModeLocked;
  if (out.iDataMode == kModeData) out.fDataModeLocked = TRUE;
  const BOOL ok = WritePath(pdev, ppo, FALSE, nullptr, nullptr, nullptr);
  out.fDataModeLocked = locked;
  return ok;
}

BOOL StrokeColour(PDEV* pdev, const BRUSHOBJ* pbo) {
  const ULONG colour = pbo != nullptr && pbo->iSolidColor != 0xFFFFFFFFu ? pbo->iSolidColor : kNonSolidStroke;
  return SetDeviceColor(pdev, &colour);
}

BOOL FillPathOf(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                FLONG flOptions) {
  const bool bracket = InBracket(pdev);
  if (mix == kMixNop && !bracket) return TRUE;
  const RECTL bounds = FillBounds(ppo);
  const BOOL clipped = SelectClip(pdev, pco, nullptr, &bounds);
  BOOL ok = WritePath(pdev, ppo, FALSE, nullptr, nullptr, nullptr);
  if (!ok) SetLastError(ERROR_INVALID_PARAMETER);
  if (ok && !bracket) {
    ok = FillWithBrush(BrushFillRequest{pdev, pso, flOptions, pbo, pptlBrushOrg, MixToRop(mix), bounds, 0, TRUE});
  }
  if (clipped) RestoreGraphicsState(pdev);
  return ok;
}

}  // namespace

ROP4 MixToRop(MIX mix) { return static_cast<ROP4>(kRopOfMix[(mix >> 8) & 0xF]) << 8 | kRopOfMix[mix & 0xF]; }

}  // namespace velq::pscore

using namespace velq::pscore;

BOOL pdlStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL*,
                   LINEATTRS* plineattrs, MIX mix) {
  PDEV* pdev = DrawingPdev(pso);
  const INT gate = DrawingGate(pdev);
  if (gate != 0) return gate > 0;
  if (ppo == nullptr || plineattrs == nullptr || !LineInputIsFinite(plineattrs, pxo)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (mix == kMixNop || InBracket(pdev)) return WritePathOnly(pdev, ppo);
  if (!SetLineAttributes(pdev, plineattrs, pxo)) return FALSE;
  StrokeColour(pdev, pbo);
  const RECTL target = StrokeTarget(ppo, *plineattrs, pxo);
  const BOOL clipped = SelectClip(pdev, pco, nullptr, &target);
  BOOL drawn = FALSE;
  const BOOL ok = WritePath(pdev, ppo, TRUE, &drawn, pxo, plineattrs);
  if (ok && drawn) Paint(pdev, *plineattrs, pxo);
  if (clipped) RestoreGraphicsState(pdev);
  return ok;
}

BOOL pdlFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
  PDEV* pdev = DrawingPdev(pso);
  const INT gate = DrawingGate(pdev);
  if (gate != 0) return gate > 0;
  if (ppo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return FillPathOf(pdev, pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

BOOL pdlStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  if (mixFill == kMixNop) return pdlStrokePath(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, kMixNop);
  PDEV* pdev = DrawingPdev(pso);
  const INT gate = DrawingGate(pdev);
  if (gate != 0) return gate > 0;
  if (ppo == nullptr || plineattrs == nullptr || !LineInputIsFinite(plineattrs, pxo)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool bracket = InBracket(pdev);
  if (!bracket) {
    if (!SetLineAttributes(pdev, plineattrs, pxo)) return FALSE;
    StrokeColour(pdev, pboStroke);
  }
  // The clip must hold the stroke as well as the fill.
  const RECTL target = StrokeTarget(ppo, *plineattrs, pxo);
  const BOOL clipped = SelectClip(pdev, pco, nullptr, &target);
  BOOL ok = WritePath(pdev, ppo, FALSE, nullptr, nullptr, nullptr);
  if (!ok) SetLastError(ERROR_INVALID_PARAMETER);
  if (ok && !bracket) {
    const RECTL bounds = FillBounds(ppo);
    ok = SaveGraphicsState(pdev);
    if (ok) {
      ok = FillWithBrush(
          BrushFillRequest{pdev, pso, flOptions, pboFill, pptlBrushOrg, MixToRop(mixFill), bounds, 0, TRUE});
      // The level is closed even when the fill failed, so that the levels stay balanced.
      if (!RestoreGraphicsState(pdev)) ok = FALSE;
    }
    if (ok) Paint(pdev, *plineattrs, pxo);
  }
  if (clipped) RestoreGraphicsState(pdev);
  return ok;
}

BOOL pdlPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  PDEV* pdev = DrawingPdev(pso);
  const INT gate = DrawingGate(pdev);
  if (gate != 0) return gate > 0;
  PATHOBJ* ppo = pco != nullptr ? CLIPOBJ_ppoGetPath(pco) : nullptr;
  if (ppo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BOOL ok = FillPathOf(pdev, pso, ppo, nullptr, pbo, pptlBrushOrg, mix, FP_ALTERNATEMODE);
  EngDeletePath(ppo);
  return ok;
}
