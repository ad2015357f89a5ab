// Text on a raster surface: what a memory DC's DrvTextOut is. The STROBJ's cached 1-bit glyphs
// (GLYPHPOS pgdf) are drawn in textPixel after the opaque rectangle (when given) in opaquePixel,
// then the underline and strike-out rectangles of prclExtra (up to an all-zero one) in textPixel;
// everything within the clip (NULL: the surface). Glyphs without a bitmap (device fonts) are
// left out.
#pragma once

#include "platform/raster/raster.h"

namespace velq::plat::gdi {

PLATFORM_CPP_API BOOL RasterTextOut(const raster::PixelView& dst, STROBJ* pstro, const RECTL* prclExtra,
                                     const RECTL* prclOpaque, const Region* clip, ULONG textPixel,
                                     ULONG opaquePixel) noexcept;

}  // namespace velq::plat::gdi
