// Text on raster surfaces: the glyph bitmaps the string object caches, drawn by the raster core.
#include "platform/gdi/internal/raster_text.h"

#include <algorithm>
#include <cstdint>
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

RECTL Meet(const RECTL& a, const RECTL& b) {
  return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

// The foreground of the call as one area: every glyph's ink (each row's runs of set bits) and
// the extra rectangles, within `limit`. One area, so that a mix that reads the destination
// meets each pixel once even where glyphs or bars overlap.
class InkArea {
 public:
  explicit InkArea(const RECTL& limit) : limit_(limit) {}
  bool AddGlyph(const raster::Glyph& g) {
    if (g.cx == 0 || g.cy == 0) return true;
    const size_t rowBytes = (static_cast<size_t>(g.cx) + 7) / 8;
    // Only the rows and columns inside the limit.
    const int64_t y0 = std::max<int64_t>(0, int64_t{limit_.top} - g.y);
    const int64_t y1 = std::min<int64_t>(g.cy, int64_t{limit_.bottom} - g.y);
    const int64_t x0 = std::max<int64_t>(0, int64_t{limit_.left} - g.x);
    const int64_t x1 = std::min<int64_t>(g.cx, int64_t{limit_.right} - g.x);
    for (int64_t gy = y0; gy < y1; ++gy) {
      const BYTE* row = g.bits + static_cast<size_t>(gy) * rowBytes;
      int64_t gx = x0;
      while (gx < x1) {
        while (gx < x1 && ((row[gx >> 3] >> (7 - (gx & 7))) & 1u) == 0) ++gx;
        const int64_t start = gx;
        while (gx < x1 && ((row[gx >> 3] >> (7 - (gx & 7))) & 1u) != 0) ++gx;
        if (gx > start && !Add(RECTL{static_cast<LONG>(g.x + start), static_cast<LONG>(g.y + gy),
                                     static_cast<LONG>(g.x + gx), static_cast<LONG>(g.y + gy + 1)}))
          return false;
      }
    }
    return true;
  }
  bool AddRect(const RECTL& r) {
    const RECTL m = Meet(r, limit_);
    return m.left >= m.right || m.top >= m.bottom || Add(m);
  }
  // The area of everything added; false when the region cannot be made.
  bool Finish(Region* out) {
    if (!Flush()) return false;
    return out->CopyFrom(area_) != 0;
  }

 private:
  bool Add(const RECTL& r) {
    pending_.push_back(r);
    return pending_.size() < kMaxCallPoints || Flush();
  }
  // The pending rectangles joined to the area, in pieces the region calls take.
  bool Flush() {
    if (pending_.empty()) return true;
    Region piece;
    if (piece.SetRects(pending_.data(), pending_.size()) == 0) return false;
    pending_.clear();
    if (area_.IsEmpty()) return area_.CopyFrom(piece) != 0;
    Region joined;
    if (joined.Combine(area_, piece, RGN_OR) == 0) return false;
    area_ = std::move(joined);
    return true;
  }
  RECTL limit_;
  std::vector<RECTL> pending_;
  Region area_;
};

}  // namespace

BOOL RasterTextOut(const raster::PixelView& dst, STROBJ* pstro, const RECTL* prclExtra, const RECTL* prclOpaque,
                   const Region* clip, ULONG textPixel, ULONG opaquePixel, ULONG rop3) noexcept {
  if (!pstro || !dst.scan0 || dst.cx <= 0 || dst.cy <= 0) return Failed(ERROR_INVALID_PARAMETER);
  rop3 &= 0xFF;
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
    for (const raster::Glyph& g : glyphs)
      if (g.cx < 0 || g.cy < 0 || g.cx > raster::kMaxBitmapSide || g.cy > raster::kMaxBitmapSide ||
          (g.cx && g.cy && !g.bits))
        return Failed(ERROR_INVALID_PARAMETER);

    // What can be touched: the surface, and the clip's bounds when there is a clip.
    RECTL limit{0, 0, dst.cx, dst.cy};
    if (clip) limit = Meet(limit, clip->Bounds());
    if (prclOpaque && !raster::FillRect(dst, *prclOpaque, clip, raster::Brush::Solid(opaquePixel), rop3))
      return FALSE;
    if (limit.left >= limit.right || limit.top >= limit.bottom) return TRUE;
    InkArea ink(limit);
    for (const raster::Glyph& g : glyphs)
      if (!ink.AddGlyph(g)) return FALSE;
    for (size_t i = 0; prclExtra && i < kMaxExtra && !Zero(prclExtra[i]); ++i)
      if (!ink.AddRect(prclExtra[i])) return FALSE;
    Region area;
    if (!ink.Finish(&area)) return FALSE;
    if (area.IsEmpty()) return TRUE;
    return raster::FillRegion(dst, area, clip, raster::Brush::Solid(textPixel), rop3);
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY);
  }
}

}  // namespace velq::plat::gdi
