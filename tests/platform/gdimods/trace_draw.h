// The drawing entries of the recording graphics DLL (trace_draw.cpp).
#pragma once

#include "platform/engine/engine.h"

// Gives the driver's function table the drawing callbacks to publish, and gives those callbacks
// PdevId, which turns a surface into the PDEV number used in the trace. FONTOBJ and STROBJ are
// only forward declared, which is enough because they appear here solely as pointers.
typedef struct _FONTOBJ FONTOBJ;
typedef struct _STROBJ STROBJ;

namespace gdimod {

// The trace's number of the PDEV of a surface (0 when it is none of this module's).
int PdevId(SURFOBJ* pso);

// The table in trace_driver.cpp casts each of these to the generic PFN, so the compiler does not
// check a parameter list against its driver index. A changed signature still builds and then
// breaks at the call.
BOOL DrawStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                    LINEATTRS* pla, MIX mix);
BOOL DrawFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                  FLONG flOptions);
BOOL DrawStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                           LINEATTRS* pla, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
BOOL DrawBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL DrawCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, POINTL* pptlSrc);
BOOL DrawStretchBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask,
                    ULONG iMode);
BOOL DrawTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                 BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
// Registered under INDEX_DrvRealizeBrush with the others, though it prepares a brush instead of
// drawing on a surface.
BOOL DrawRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                      ULONG iHatch);

}  // namespace gdimod
