// The hand-off of the raster operations that PostScript cannot express: the engine composes them
// on white paper and hands the result back through the device's DrvCopyBits.
#include "platform/engine/engine.h"
#include "pscore/draw/image.h"

namespace velq::pscore {

BOOL EngineBlit(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

}  // namespace velq::pscore
