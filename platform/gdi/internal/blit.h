// The blit calls' common road: a source (a DIB or a memory DC's bitmap) and a destination in
// device pixels, routed to the device's blit hooks or drawn by the raster core on memory DCs.
#pragma once

#include "platform/gdi/internal/device_context.h"
#include "platform/raster/raster.h"

namespace velq::plat::gdi {

struct BlitSource {
  SURFOBJ* pso = nullptr;
  const raster::PixelView* view = nullptr;
  const raster::PixelColors* colors = nullptr;
  bool dib = false;  // a DIB: its colours are its table; otherwise a bitmap object (a monochrome one
                     // takes the destination's text and background colours)
  XLATEOBJ* deviceXlate = nullptr;  // for DIBs: the translation to device colours (owned elsewhere)
  RECTL rect{};  // the source rectangle in surface pixels (row 0 the top row), well ordered
};

// dst: device pixels, right and bottom exclusive; right < left or bottom < top mirror. src
// nullptr for a rop without a source. Printer DCs: the hooks as bitmaps.h says; memory DCs: the
// raster core.
BOOL DoBlit(DeviceContext& dc, const RECTL& dst, const BlitSource* src, ULONG rop3);

// The device rectangle of the logical rectangle (x, y) .. (x + w, y + h), corners kept in their
// order (a negative extent or a mirroring transform gives a rectangle that is not well ordered);
// false with ERROR_INVALID_PARAMETER outside the device range.
bool MapCorners(const DeviceContext& dc, int64_t x, int64_t y, int64_t w, int64_t h, RECTL* out);

}  // namespace velq::plat::gdi
