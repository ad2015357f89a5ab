// What the memory-DC drawing and the blits onto memory DCs share.
#pragma once

#include "platform/engine/region.h"
#include "platform/gdi/internal/device_context.h"
#include "platform/raster/raster.h"

namespace velq::plat::gdi {

// The bitmap selected into a memory DC.
const raster::Bitmap& MemoryBitmap(const DeviceContext& dc);
// A call's clip object as a region; clipped false for a trivial clip (out unused). False on
// failure (the last error set).
bool ClipToRegion(CLIPOBJ* pco, Region* out, bool* clipped);
// A GDI brush in the memory DC's pixels, at the DC's brush origin, a hatch's background and a
// monochrome pattern's colours from the DC.
bool MemoryBrush(const DeviceContext& dc, const BrushObject& b, raster::Brush* out);

}  // namespace velq::plat::gdi
