// Cosmetic lines: one pixel wide, the last pixel excluded, solid, styled in style steps or
// alternate, stepped only over the pixels that the surface and the clip can show.
#include "platform/raster/internal/raster_internal.h"

namespace velq::plat::raster {
namespace {

__extension__ typedef __int128 Wide;

// Whether the style shows the pixel at position pos.
bool StyleOn(const LineStyle& s, uint64_t pos) {
  uint64_t period = 0;
  for (ULONG k = 0; k < s.count; ++k) period += uint64_t{s.entries[k]} * s.den;
  if (period == 0) return true;
  uint64_t at = pos % period;
  bool on = !s.startGap;
  for (ULONG k = 0; k < s.count; ++k) {
    const uint64_t len = uint64_t{s.entries[k]} * s.den;
    if (at < len) return on;
    at -= len;
    on = !on;
  }
  return on;
}

}  // namespace

BOOL CosmeticLine(const PixelView& dst, LONG x0, LONG y0, LONG x1, LONG y1, const Region* clip, ULONG pixel,
                  ULONG rop2, LineStyle* style) noexcept {
  if (!ValidView(dst)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  if (style && ((style->count && !style->entries) || style->den == 0 || style->count > 1024))
    return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool xMajor = adx >= ady;
  const int64_t n = xMajor ? adx : ady;  // pixels drawn
  const int64_t major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
  const int64_t smaj = (xMajor ? dx : dy) < 0 ? -1 : 1, smin = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const int64_t amaj = xMajor ? adx : ady, amin = xMajor ? ady : adx;
  const ULONG rop3 = Rop2ToRop3(rop2);
  const ULONG step = style ? (xMajor ? style->xStep : style->yStep) : 0;

  RECTL bounds = SurfaceRect(dst);
  if (clip) bounds = IntersectRect(bounds, clip->Bounds());
  if (n > 0 && !RectEmpty(bounds)) {
    // Only the steps whose major coordinate lies within the bounds.
    const int64_t lo = xMajor ? bounds.left : bounds.top, hi = xMajor ? bounds.right : bounds.bottom;
    int64_t first = smaj > 0 ? lo - major0 : major0 - hi + 1;
    int64_t last = smaj > 0 ? hi - major0 : major0 - lo + 1;  // exclusive
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, n);
    for (int64_t i = first; i < last; ++i) {
      // The minor coordinate rounded to the nearest pixel, halves away from the start.
      const Wide num = Wide{2} * i * amin + amaj;
      const int64_t off = static_cast<int64_t>(num / (Wide{2} * amaj));
      const int64_t maj = major0 + smaj * i, mnr = minor0 + smin * off;
      const int64_t x = xMajor ? maj : mnr, y = xMajor ? mnr : maj;
      if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom) continue;
      if (clip && !clip->ContainsPoint(static_cast<LONG>(x), static_cast<LONG>(y))) continue;
      if (style) {
        const uint64_t pos = style->position + static_cast<uint64_t>(i) * (style->alternate ? 1u : step);
        const bool on = style->alternate ? (pos % 2 == 0) : StyleOn(*style, pos);
        if (!on) continue;
      }
      const auto px = static_cast<LONG>(x), py = static_cast<LONG>(y);
      dst.Set(px, py, ApplyRop3(rop3, pixel, 0, dst.Get(px, py)));
    }
  }
  if (style) style->position += static_cast<uint64_t>(n) * (style->alternate ? 1u : step);
  return TRUE;
}

}  // namespace velq::plat::raster
