// The hand-off of the raster operations that PostScript cannot express. The engine's EngBitBlt
// (the raster core) is not part of the platform layer yet: until it is, these blits fail cleanly
// with ERROR_NOT_SUPPORTED and nothing is written.
#include "platform/base/errors.h"
#include "pscore/draw/image.h"

namespace velq::pscore {

BOOL EngineBlit(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*,
                ROP4) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

}  // namespace velq::pscore
