// Brushes in target pixels: solid, hatch and pattern brushes placed by the brush origin.
#include "platform/raster/internal/raster_internal.h"

namespace velq::plat::raster {
namespace {

// Precomputes brush pixels so that painting only has to look them up. FromPattern translates each
// pixel of a surface into the target's format once; Hatch runs the same path with the identity
// translation, then recolours the resulting 0 and 1 values. At is called per painted pixel and
// wraps the position into that table.
constexpr LONG kMaxPatternSide = 1024;

// The C++ remainder keeps the sign of a: -3 % 8 is -3, and adding 8 gives 5, so tiling continues
// without a seam left of or above the origin. m must be positive.
int64_t Mod(int64_t a, int64_t m) {
  const int64_t r = a % m;
  return r < 0 ? r + m : r;
}

}  // namespace

BOOL Brush::FromPattern(const SURFOBJ* pso, const Translation& xl, LONG ox, LONG oy, Brush* out) noexcept {
  PixelView v;
  if (!out || !PixelView::From(pso, &v)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  if (v.cx > kMaxPatternSide || v.cy > kMaxPatternSide || !xl.ok()) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // Built in a local and moved out at the end, so an allocation failure leaves *out as it was.
    Brush b;
    b.solid = false;
    b.cx = v.cx;
    b.cy = v.cy;
    b.ox = ox;
    b.oy = oy;
    b.pattern.resize(static_cast<size_t>(v.cx) * static_cast<size_t>(v.cy));
    for (LONG y = 0; y < v.cy; ++y)
      for (LONG x = 0; x < v.cx; ++x) b.pattern[static_cast<size_t>(y) * static_cast<size_t>(v.cx) + static_cast<size_t>(x)] = xl(v.Get(x, y));
    *out = std::move(b);
    return TRUE;
  });
}

BOOL Brush::Hatch(ULONG iHatch, ULONG fg, ULONG bg, LONG ox, LONG oy, Brush* out) noexcept {
  const SURFOBJ* pso = HatchSurface(iHatch);
  if (!pso || !out) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  // The hatch's own 0 and 1 bits, then the colours.
  if (!FromPattern(pso, Translation(), ox, oy, out)) return FALSE;
  for (ULONG& p : out->pattern) p = p ? fg : bg;
  return TRUE;
}

ULONG Brush::At(int64_t x, int64_t y) const noexcept {
  if (solid || cx <= 0 || cy <= 0 || pattern.empty()) return pixel;
  const int64_t px = Mod(x + ox, cx), py = Mod(y + oy, cy);
  return pattern[static_cast<size_t>(py * cx + px)];
}

}  // namespace velq::plat::raster
