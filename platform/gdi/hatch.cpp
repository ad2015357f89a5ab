// The hatch surfaces and the two-colour translation of hatch brushes.
#include "platform/gdi/internal/hatch.h"

#include "platform/base/errors.h"
#include "platform/raster/raster.h"

namespace velq::plat::gdi {

SURFOBJ* StandardHatchSurface(ULONG iHatch) {
  SURFOBJ* pso = raster::HatchSurface(iHatch);  // the raster core's, kept for the process
  if (!pso) SetLastError(ERROR_INVALID_PARAMETER);
  return pso;
}

XLATEOBJ* MakeTwoColourXlate(COLORREF zero, COLORREF one) {
  ULONG colours[2] = {zero, one};
  HPALETTE src = EngCreatePalette(PAL_INDEXED, 2, colours, 0, 0, 0);
  HPALETTE dst = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  XLATEOBJ* xlo = src && dst ? CreateXlateObject(src, dst) : nullptr;
  if (src) EngDeletePalette(src);
  if (dst) EngDeletePalette(dst);
  return xlo;
}

}  // namespace velq::plat::gdi
