// Text on raster surfaces: the glyph bitmaps the string object caches, drawn by the raster core.
#include "platform/gdi/internal/raster_text.h"

#include <vector>

#include "platform/base/errors.h"

namespace velq::plat::gdi {

namespace {

// The most prclExtra rectangles read before their all-zero end.
constexpr size_t kMaxExtra = 16;

BOOL Failed(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool Zero(const RECTL& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

}  // namespace

BOOL RasterTextOut(const raster::PixelView& dst, STROBJ* pstro, const RECTL* prclExtra, const RECTL* prclOpaque,
                   const Region* clip, ULONG textPixel, ULONG opaquePixel) noexcept {
  if (!pstro) return Failed(ERROR_INVALID_PARAMETER);
  try {
    std::vector<raster::Glyph> glyphs;
    glyphs.reserve(pstro->cGlyphs);
    auto take = [&](const GLYPHPOS* gp, ULONG n) {
      for (ULONG i = 0; i < n; ++i)
        if (gp[i].pgdf && gp[i].pgdf->pgb) glyphs.push_back(raster::GlyphAt(gp[i].pgdf->pgb, gp[i].ptl));
    };
    if (pstro->pgp) {
      take(pstro->pgp, pstro->cGlyphs);
    } else {
      STROBJ_vEnumStart(pstro);
      BOOL more = TRUE;
      while (more) {
        ULONG n = 0;
        GLYPHPOS* gp = nullptr;
        more = STROBJ_bEnum(pstro, &n, &gp);
        if (gp) take(gp, n);
      }
    }
    if (!raster::DrawGlyphs(dst, glyphs.data(), glyphs.size(), clip, textPixel, prclOpaque, opaquePixel))
      return FALSE;
    for (size_t i = 0; prclExtra && i < kMaxExtra && !Zero(prclExtra[i]); ++i)
      if (!raster::FillRect(dst, prclExtra[i], clip, raster::Brush::Solid(textPixel), 0xF0)) return FALSE;
    return TRUE;
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY);
  }
}

}  // namespace velq::plat::gdi
