// 1-bit glyph bitmaps drawn in the text colour over an optional opaque rectangle.
#include <cstdint>

#include "platform/raster/internal/raster_internal.h"

namespace velq::plat::raster {

// Places 1-bit glyphs on the device and paints their ink. GlyphAt adds the glyph's own origin to
// the pen position in 64 bits; DrawGlyphs checks the whole array, fills the opaque rectangle, then
// sets the text pixel wherever an ink bit falls in the visible region. A null or unplaceable glyph
// becomes one of zero size, which passes those checks and draws nothing, so the results of GlyphAt
// can go straight into the array.
Glyph GlyphAt(const GLYPHBITS* pgb, POINTL ptl) noexcept {
  if (!pgb) return Glyph{};
  const int64_t x = int64_t{ptl.x} + pgb->ptlOrigin.x, y = int64_t{ptl.y} + pgb->ptlOrigin.y;
  // A placement beyond the coordinate range draws nothing rather than wrapping.
  if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return Glyph{};
  return Glyph{pgb->aj, pgb->sizlBitmap.cx, pgb->sizlBitmap.cy, static_cast<LONG>(x), static_cast<LONG>(y)};
}

BOOL DrawGlyphs(const PixelView& dst, const Glyph* glyphs, size_t n, const Region* clip, ULONG textPixel,
                const RECTL* opaque, ULONG opaquePixel) noexcept {
  if (!ValidView(dst) || (n && !glyphs)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  // All glyphs are checked before anything is painted, so a bad last entry cannot leave a
  // half-drawn run.
  for (size_t i = 0; i < n; ++i)
    if (glyphs[i].cx < 0 || glyphs[i].cy < 0 || glyphs[i].cx > kMaxBitmapSide || glyphs[i].cy > kMaxBitmapSide ||
        (glyphs[i].cx && glyphs[i].cy && !glyphs[i].bits))
      return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Region visible;
    if (!DrawArea(dst, SurfaceRect(dst), clip, &visible)) return FALSE;
    if (opaque) {
      Region box;
      if (!DrawArea(dst, *opaque, clip, &box)) return FALSE;
      // 0xF0 is the rop3 whose result is P alone, so the rectangle replaces what was there.
      PaintRegion(dst, box, Brush::Solid(opaquePixel), 0xF0);
    }
    const RECTL vb = visible.Bounds();
    for (size_t i = 0; i < n; ++i) {
      const Glyph& g = glyphs[i];
      const size_t rowBytes = (static_cast<size_t>(g.cx) + 7) / 8;
      // Only the glyph's rows and columns that can be visible.
      const int64_t y0 = std::max<int64_t>(0, int64_t{vb.top} - g.y), y1 = std::min<int64_t>(g.cy, int64_t{vb.bottom} - g.y);
      // With the visible left edge at 10 and g.x at 6, columns start at 4; with g.x at 12 the
      // difference is -2 and the start stays 0.
      const int64_t x0 = std::max<int64_t>(0, int64_t{vb.left} - g.x), x1 = std::min<int64_t>(g.cx, int64_t{vb.right} - g.x);
      for (int64_t gy = y0; gy < y1; ++gy) {
        const BYTE* row = g.bits + static_cast<size_t>(gy) * rowBytes;
        for (int64_t gx = x0; gx < x1; ++gx) {
          // The leftmost pixel is the high bit: gx 10 reads byte 1 shifted right by 5.
          if (((row[gx >> 3] >> (7 - (gx & 7))) & 1u) == 0) continue;
          const auto x = static_cast<LONG>(g.x + gx), y = static_cast<LONG>(g.y + gy);
          // The loops are cut to the bounding box only, so a clip with gaps still needs this test.
          if (visible.ContainsPoint(x, y)) dst.Set(x, y, textPixel);
        }
      }
    }
    return TRUE;
  });
}

}  // namespace velq::plat::raster
