// The drawing hooks: brushes, blits and paths.
#include "graphics/hooks.h"
#include "graphics/prologue.h"
#include "platform/engine/engine.h"

namespace velq::graphics {

BOOL HookRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                      ULONG iHatch) {
  // The target surface picks the PDEV; the pattern and mask surfaces are only passed on.
  return Forward(PdevOf(psoTarget), CORE_SLOT_REALIZEBRUSH, CancelTest::Apply, BOOL{FALSE}, pbo, psoTarget, psoPattern,
                 psoMask, pxlo, iHatch);
}

ULONG HookDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul) {
  // With no surface to start from, dhpdev serves both to find the PDEV and as the core's first
  // argument.
  return Forward(PdevOf(dhpdev), CORE_SLOT_DITHERCOLOR, CancelTest::Apply, ULONG{0}, dhpdev, iMode, rgb, pul);
}

BOOL HookBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  // The PDEV must come from the target, because a blit that only applies a brush has no source
  // surface and psoSrc may be null.
  return Forward(PdevOf(psoTrg), CORE_SLOT_BITBLT, CancelTest::Apply, BOOL{FALSE}, psoTrg, psoSrc, psoMask, pco, pxlo,
                 prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

BOOL HookStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                    ULONG iMode) {
  return Forward(PdevOf(psoDest), CORE_SLOT_STRETCHBLT, CancelTest::Apply, BOOL{FALSE}, psoDest, psoSrc, psoMask, pco,
                 pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
}

// A copy from a source that is not a bitmap erases the destination rectangle, before any check.
BOOL HookCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  // Has to come before the type test, which dereferences psoSrc.
  if (psoSrc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The erase gets neither pco nor pptlSrc, so it is given the whole of prclDest whatever the
  // clip. It also runs for a cancelled job, because the test is asked for only in the Forward call
  // below.
  if (psoSrc->iType != STYPE_BITMAP) return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFFu);
  return Forward(PdevOf(psoDest), CORE_SLOT_COPYBITS, CancelTest::Apply, BOOL{FALSE}, psoDest, psoSrc, pco, pxlo,
                 prclDest, pptlSrc);
}

BOOL HookPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  return Forward(PdevOf(pso), CORE_SLOT_PAINT, CancelTest::Apply, BOOL{FALSE}, pso, pco, pbo, pptlBrushOrg, mix);
}

BOOL HookStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                    LINEATTRS* plineattrs, MIX mix) {
  // pxo goes along because the width of a geometric line is in world units, which the core can
  // only turn into device units with the transform.
  return Forward(PdevOf(pso), CORE_SLOT_STROKEPATH, CancelTest::Apply, BOOL{FALSE}, pso, ppo, pco, pxo, pbo,
                 pptlBrushOrg, plineattrs, mix);
}

BOOL HookFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                  FLONG flOptions) {
  // mix and flOptions are both plain integers, so swapping them would compile and only show up as
  // wrong output.
  return Forward(PdevOf(pso), CORE_SLOT_FILLPATH, CancelTest::Apply, BOOL{FALSE}, pso, ppo, pco, pbo, pptlBrushOrg, mix,
                 flOptions);
}

BOOL HookStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                           LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                           FLONG flOptions) {
  // Both brushes have the same type, so their order matters: stroke before fill, with the line
  // attributes between them. The two share one brush origin, and the only mix passed is the one
  // for the fill.
  return Forward(PdevOf(pso), CORE_SLOT_STROKEANDFILLPATH, CancelTest::Apply, BOOL{FALSE}, pso, ppo, pco, pxo,
                 pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
}

}  // namespace velq::graphics
