// Blits and stretches: every rop4 over pattern, translated source and destination, with an
// optional 1-bit mask; stretches take the nearest source pixel, or keep with AND or OR the pixels
// a shrink drops.
#include "platform/raster/internal/raster_internal.h"

namespace velq::plat::raster {
namespace {

__extension__ typedef __int128 Wide;

bool Inside(const PixelView& v, int64_t x, int64_t y) { return x >= 0 && y >= 0 && x < v.cx && y < v.cy; }

ULONG MaskBit(const BlitArgs& a, int64_t x, int64_t y) {
  return Inside(*a.mask, x, y) ? a.mask->Get(static_cast<LONG>(x), static_cast<LONG>(y)) : 0;
}

struct RopUse {
  bool source, mask, pattern;
};

// What the rop4 needs, or false when an argument it needs is missing.
bool CheckArgs(const BlitArgs& a, RopUse* use) {
  const ULONG fore = a.rop4 & 0xFFu, back = (a.rop4 >> 8) & 0xFFu;
  use->mask = fore != back;
  use->source = Rop3UsesSource(fore) || (use->mask && Rop3UsesSource(back));
  use->pattern = Rop3UsesPattern(fore) || (use->mask && Rop3UsesPattern(back));
  if (use->source && (!a.src || !ValidView(*a.src) || !a.xlate.ok())) return false;
  if (use->mask && (!a.mask || !ValidView(*a.mask) || a.mask->format != BMF_1BPP)) return false;
  if (use->pattern && !a.brush) return false;
  return true;
}

// The rectangle with its extents made positive; mirrored tells which were negative.
RECTL Normal(const RECTL& r, bool* mirrorX, bool* mirrorY) {
  *mirrorX = r.right < r.left;
  *mirrorY = r.bottom < r.top;
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// Source and mask pixels of the visible part, translated, one per target pixel of `box`.
struct Staged {
  RECTL box{};
  std::vector<ULONG> src;
  std::vector<BYTE> mask;
  size_t At(LONG x, LONG y) const {
    return static_cast<size_t>(y - box.top) * static_cast<size_t>(box.right - box.left) + static_cast<size_t>(x - box.left);
  }
};

// Paints the area with the rop4, the staged source and mask.
void Compose(const PixelView& dst, const Region& area, const Staged& st, const BlitArgs& a, const RopUse& use) {
  const ULONG fore = a.rop4 & 0xFFu, back = (a.rop4 >> 8) & 0xFFu;
  ForEachSpan(area, [&](LONG y, LONG left, LONG right) {
    for (LONG x = left; x < right; ++x) {
      const size_t k = st.At(x, y);
      const ULONG rop = (!use.mask || st.mask[k]) ? fore : back;
      const ULONG p = use.pattern ? a.brush->At(x, y) : 0;
      const ULONG s = use.source ? st.src[k] : 0;
      dst.Set(x, y, ApplyRop3(rop, p, s, dst.Get(x, y)));
    }
  });
}

bool StageBox(const Region& area, Staged* st, const RopUse& use) {
  st->box = area.Bounds();
  const size_t n = static_cast<size_t>(st->box.right - st->box.left) * static_cast<size_t>(st->box.bottom - st->box.top);
  if (use.source) st->src.assign(n, 0);
  if (use.mask) st->mask.assign(n, 0);
  return true;
}

}  // namespace

BOOL Blit(const PixelView& dst, const RECTL& rclDst, const Region* clip, const BlitArgs& args) noexcept {
  RopUse use{};
  if (!ValidView(dst) || !CheckArgs(args, &use)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Region area;
    if (!DrawArea(dst, rclDst, clip, &area)) return FALSE;
    if (area.IsEmpty()) return TRUE;
    Staged st;
    StageBox(area, &st, use);
    const int64_t sdx = int64_t{args.ptlSrc.x} - rclDst.left, sdy = int64_t{args.ptlSrc.y} - rclDst.top;
    const int64_t mdx = int64_t{args.ptlMask.x} - rclDst.left, mdy = int64_t{args.ptlMask.y} - rclDst.top;
    // Staged first, so a source that is the target itself is read before it is written.
    for (LONG y = st.box.top; y < st.box.bottom; ++y)
      for (LONG x = st.box.left; x < st.box.right; ++x) {
        const size_t k = st.At(x, y);
        if (use.source && Inside(*args.src, x + sdx, y + sdy))
          st.src[k] = args.xlate(args.src->Get(static_cast<LONG>(x + sdx), static_cast<LONG>(y + sdy)));
        if (use.mask) st.mask[k] = static_cast<BYTE>(MaskBit(args, x + mdx, y + mdy));
      }
    Compose(dst, area, st, args, use);
    return TRUE;
  });
}

BOOL StretchBlit(const PixelView& dst, const RECTL& rclDst, const RECTL& rclSrc, int iMode, const Region* clip,
                 const BlitArgs& args) noexcept {
  RopUse use{};
  if (!ValidView(dst) || !CheckArgs(args, &use) || iMode < BLACKONWHITE || iMode > HALFTONE)
    return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    bool dmx = false, dmy = false, smx = false, smy = false;
    const RECTL d = Normal(rclDst, &dmx, &dmy), s = Normal(rclSrc, &smx, &smy);
    const int64_t dw = int64_t{d.right} - d.left, dh = int64_t{d.bottom} - d.top;
    const int64_t sw = int64_t{s.right} - s.left, sh = int64_t{s.bottom} - s.top;
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return TRUE;
    const bool flipX = dmx != smx, flipY = dmy != smy;
    Region area;
    if (!DrawArea(dst, d, clip, &area)) return FALSE;
    if (area.IsEmpty()) return TRUE;
    Staged st;
    StageBox(area, &st, use);
    // HALFTONE takes the nearest pixel as COLORONCOLOR does; AND and OR keep what a shrink drops.
    const bool combineX = sw > dw && (iMode == BLACKONWHITE || iMode == WHITEONBLACK);
    const bool combineY = sh > dh && (iMode == BLACKONWHITE || iMode == WHITEONBLACK);
    const bool useAnd = iMode == BLACKONWHITE;
    // The source offsets [lo, hi) that target offset i (from the near edge) takes.
    auto range = [](int64_t i, int64_t n, int64_t sn, bool flip, bool combine, int64_t* lo, int64_t* hi) {
      const int64_t t = flip ? n - 1 - i : i;
      if (combine) {
        *lo = static_cast<int64_t>(Wide{t} * sn / n);
        *hi = static_cast<int64_t>(Wide{t + 1} * sn / n);
      } else {
        *lo = static_cast<int64_t>((Wide{2} * t + 1) * sn / (Wide{2} * n));
        *hi = *lo + 1;
      }
    };
    for (LONG y = st.box.top; y < st.box.bottom; ++y) {
      int64_t ylo = 0, yhi = 0, yNear = 0, yNearHi = 0;
      range(int64_t{y} - d.top, dh, sh, flipY, combineY, &ylo, &yhi);
      range(int64_t{y} - d.top, dh, sh, flipY, false, &yNear, &yNearHi);
      for (LONG x = st.box.left; x < st.box.right; ++x) {
        int64_t xlo = 0, xhi = 0, xNear = 0, xNearHi = 0;
        range(int64_t{x} - d.left, dw, sw, flipX, combineX, &xlo, &xhi);
        range(int64_t{x} - d.left, dw, sw, flipX, false, &xNear, &xNearHi);
        const size_t k = st.At(x, y);
        if (use.source) {
          // Only source pixels within the source bitmap are read.
          const int64_t x0 = std::max<int64_t>(s.left + xlo, 0), x1 = std::min<int64_t>(s.left + xhi, args.src->cx);
          const int64_t y0 = std::max<int64_t>(s.top + ylo, 0), y1 = std::min<int64_t>(s.top + yhi, args.src->cy);
          ULONG v = 0;
          bool any = false;
          for (int64_t sy = y0; sy < y1; ++sy)
            for (int64_t sx = x0; sx < x1; ++sx) {
              const ULONG p = args.xlate(args.src->Get(static_cast<LONG>(sx), static_cast<LONG>(sy)));
              v = !any ? p : useAnd ? (v & p) : (v | p);
              any = true;
            }
          st.src[k] = v;
        }
        if (use.mask)
          st.mask[k] = static_cast<BYTE>(MaskBit(args, args.ptlMask.x + xNear, args.ptlMask.y + yNear));
      }
    }
    Compose(dst, area, st, args, use);
    return TRUE;
  });
}

}  // namespace velq::plat::raster
