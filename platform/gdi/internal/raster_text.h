// Text on a raster surface: what a memory DC's DrvTextOut is. The opaque rectangle (when given)
// is filled in opaquePixel; then the STROBJ's cached 1-bit glyphs (GLYPHPOS pgdf) and the
// underline and strike-out rectangles of prclExtra (up to an all-zero one) are drawn in textPixel
// as one area, so that each pixel of the ink meets the mix once; both through rop3 (the DC's mix,
// as for paths: 0xF0 copies) and within the clip (NULL: the surface). Glyphs without a bitmap
// (device fonts) are left out.
#pragma once

#include "platform/raster/raster.h"

namespace velq::plat::gdi {

PLATFORM_CPP_API BOOL RasterTextOut(const raster::PixelView& dst, STROBJ* pstro, const RECTL* prclExtra,
                                     const RECTL* prclOpaque, const Region* clip, ULONG textPixel,
                                     ULONG opaquePixel, ULONG rop3 = 0xF0) noexcept;

}  // namespace velq::plat::gdi
