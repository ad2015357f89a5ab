// The blit recorder: record 28 for the BitBlt, StretchBlt and CopyBits hooks.
#pragma once

#include "finishing/core/jf_state.h"

namespace velq::finishing {

// One blit call as the hooks hand it on.
struct JfBlit {
  DWORD dwKind;  // 1 CopyBits, 2 BitBlt, 3 StretchBlt
  SURFOBJ* pso;
  SURFOBJ* psoSrc;
  SURFOBJ* psoMask;
  CLIPOBJ* pco;
  XLATEOBJ* pxlo;
  COLORADJUSTMENT* pca;
  RECTL* prclDst;
  const RECTL* prclSrc;  // NULL without a source
  POINTL* pptlMask;
  BRUSHOBJ* pbo;
  ROP4 rop4;
  ULONG dwStretchMode;
  BOOL fPartial;  // only the source rectangle's part of the bitmap is recorded
};

// TRUE when recorded, or when a non-bitmap source erased the destination instead.
BOOL WriteBlitRecord(const JfBlit& blit);

// Slots 22-24.
BOOL RecordBitBlt(SURFOBJ* pso, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                  POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL RecordStretchBlt(SURFOBJ* pso, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode);
BOOL RecordCopyBits(SURFOBJ* pso, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, POINTL* pptlSrc);

}  // namespace velq::finishing
