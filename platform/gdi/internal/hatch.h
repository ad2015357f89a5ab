// What a hatch brush is realised with: the standard hatch surface of its style and the
// two-colour translation {0: background, 1: hatch colour}.
#pragma once

#include "platform/engine/objects.h"

namespace velq::plat::gdi {

// The standard 1-bit surface of HS_HORIZONTAL .. HS_DIAGCROSS, kept for the process; nullptr
// with the last error when there is none.
SURFOBJ* StandardHatchSurface(ULONG iHatch);
// A table translation of two entries; nullptr with the last error.
XLATEOBJ* MakeTwoColourXlate(COLORREF zero, COLORREF one);

}  // namespace velq::plat::gdi
