// Pattern brushes: a realisation holds the pattern's palette and its whole encoded bitmap; its
// reference writes the palette record and the record 15 that carries the bitmap.
#pragma once

#include "finishing/core/jf_draw.h"

namespace velq::finishing {

// Slot 20 for iHatch HS_DDI_MAX and up: the realisation attached to the brush, TRUE.
BOOL RealizePatternBrush(BRUSHOBJ* pbo, JobFinishState* st, SURFOBJ* psoPattern, XLATEOBJ* pxlo, ULONG iHatch);
// The reference of a pattern realisation; the records are written when the current journal
// does not hold them yet.
DWORD WritePatternRef(PDEVHEADER* pdev, JobFinishState* st, JfRealizedBrush* rb, DWORD* ref);

}  // namespace velq::finishing
