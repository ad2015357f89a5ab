// Engine clips: trivial, single-rectangle and region clips, their rectangle enumeration in the
// four directions, and the region's outline as a path.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/engine/internal/engine_state.h"
#include "platform/engine/internal/region.h"
#include "platform/engine/objects.h"
#include "platform/engine/region.h"

namespace velq::plat::engine {
namespace {

// Builds clip objects and hands their rectangles to drivers in batches. Each create function fills
// the public fields and queues the rectangles at once, so CLIPOBJ_bEnum works even before
// CLIPOBJ_cEnumStart, which rebuilds the queue and rewinds it. The queue and its position live in
// the clip, so a clip carries one enumeration at a time. The outline path is made from the region
// or bounds and leaves the enumeration alone.
struct EngineClip;
using ClipHeader = ObjectHeader<CLIPOBJ, EngineClip>;

struct EngineClip {
  ClipHeader hdr{};
  Region region;                  // region clips only
  std::vector<RECTL> pending;     // the enumeration's rectangles
  // Index of the first pending rectangle not yet handed out; it does not pass pending.size().
  size_t next = 0;

  EngineClip() {
    hdr.magic = kClipMagic;
    hdr.owner = this;
  }
};

EngineClip* ClipOf(CLIPOBJ* pco) { return OwnerOf<EngineClip>(pco, kClipMagic); }

bool IsEmpty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// Rectangles that do not overlap give all zeros rather than inverted edges: x ranges 0 to 10 and
// 20 to 30 would otherwise yield left 20, right 10.
RECTL Intersect(const RECTL& a, const RECTL& b) {
  RECTL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return IsEmpty(r) ? RECTL{0, 0, 0, 0} : r;
}

bool InRange(const RECTL& r) {
  auto ok = [](LONG v) { return v >= -kMaxDeviceCoord && v <= kMaxDeviceCoord; };
  return ok(r.left) && ok(r.top) && ok(r.right) && ok(r.bottom);
}

// The enumeration's rectangles in the order of iDirection; without `all` only their parts within
// rclBounds.
std::vector<RECTL> Ordered(const EngineClip& clip, bool all, ULONG direction) {
  const CLIPOBJ& co = clip.hdr.obj;
  std::vector<RECTL> out;
  // A trivial clip is its bounds alone, whatever the direction or `all`; its region may be empty
  // or reach further.
  if (co.iDComplexity == DC_TRIVIAL) {
    if (!IsEmpty(co.rclBounds)) out.push_back(co.rclBounds);
    return out;
  }
  // CD_ANY sets neither flag and so runs right and down, the order in which the region stores its
  // bands and spans.
  const bool leftward = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
  const bool upward = direction == CD_RIGHTUP || direction == CD_LEFTUP;
  const auto& bands = clip.region.bands();
  const RegionSpan* spans = clip.region.spans().data();
  const size_t nb = bands.size();
  for (size_t bi = 0; bi < nb; ++bi) {
    const RegionBand& band = bands[upward ? nb - 1 - bi : bi];
    const size_t ns = band.count;
    for (size_t si = 0; si < ns; ++si) {
      // A band's spans sit together from band.first: with first 4 and count 3, leftward order
      // reads 6, 5, 4.
      const RegionSpan& s = spans[band.first + (leftward ? ns - 1 - si : si)];
      RECTL r{s.left, band.top, s.right, band.bottom};
      if (!all) r = Intersect(r, co.rclBounds);
      if (!IsEmpty(r)) out.push_back(r);
    }
  }
  return out;
}

// Adds the closed polygon to the path; false when the path cannot take it.
bool AddPolygon(PATHOBJ* ppo, const std::vector<POINTL>& poly) {
  // Fewer than three points enclose no area, so the polygon is skipped without counting as a
  // failure.
  if (poly.size() < 3) return true;
  std::vector<POINTFIX> pts;
  // Converts to 28.4 fixed point: 5 becomes 80.
  for (const POINTL& p : poly) pts.push_back({p.x * 16, p.y * 16});
  // The last edge, back to the first point, comes from closing the figure.
  return PathMoveTo(ppo, pts.front()) && PathPolyLineTo(ppo, pts.data() + 1, static_cast<ULONG>(pts.size() - 1)) &&
         PathCloseFigure(ppo);
}

}  // namespace
}  // namespace velq::plat::engine

using namespace velq::plat;
using namespace velq::plat::engine;

namespace velq::plat {

CLIPOBJ* CreateClipObject(const RECTL* prcl, ULONG c, const RECTL* prclDraw) {
  return Guarded<CLIPOBJ*>(nullptr, [&]() -> CLIPOBJ* {
    if (c && !prcl) return Fail<CLIPOBJ*>(nullptr, ERROR_INVALID_PARAMETER);
    for (ULONG i = 0; i < c; ++i)
      if (!InRange(prcl[i])) return Fail<CLIPOBJ*>(nullptr, ERROR_INVALID_PARAMETER);
    auto clip = std::make_unique<EngineClip>();
    if (!clip->region.SetRects(prcl, c)) return nullptr;
    const RECTL bounds = clip->region.Bounds();
    // Counted from the region rather than taken from c, because the region holds its own set of
    // bands and spans. No rectangles at all still gives DC_RECT, as does exactly one.
    const size_t count = clip->region.RectCount();
    CLIPOBJ& co = clip->hdr.obj;
    co.iUniq = NextUniq();
    co.rclBounds = prclDraw ? Intersect(bounds, *prclDraw) : bounds;
    co.iDComplexity = static_cast<BYTE>(count > 1 ? DC_COMPLEX : DC_RECT);
    // One rectangle gives FC_RECT, three give FC_RECT4 and five give FC_COMPLEX.
    co.iFComplexity = static_cast<BYTE>(count <= 1 ? FC_RECT : count <= 4 ? FC_RECT4 : FC_COMPLEX);
    co.iMode = static_cast<BYTE>(TC_RECTANGLES);
    clip->pending = Ordered(*clip, true, CD_ANY);
    // Ownership passes to the caller here, to end in DeleteClipObject; until this point an early
    // return frees the clip.
    return &clip.release()->hdr.obj;
  });
}

CLIPOBJ* CreateRegionClipObject(const Region& rgn, const RECTL* prclDraw) {
  return Guarded<CLIPOBJ*>(nullptr, [&]() -> CLIPOBJ* {
    if (prclDraw && !InRange(*prclDraw)) return Fail<CLIPOBJ*>(nullptr, ERROR_INVALID_PARAMETER);
    auto clip = std::make_unique<EngineClip>();
    // The whole region is kept even when prclDraw limits the bounds, so an enumeration with bAll
    // set can return parts outside rclBounds.
    if (!clip->region.CopyFrom(rgn)) return nullptr;
    CLIPOBJ& co = clip->hdr.obj;
    co.iUniq = NextUniq();
    co.iMode = static_cast<BYTE>(TC_RECTANGLES);
    // The complexity is that of the part of the region the call can touch.
    size_t count = rgn.RectCount();
    RECTL bounds = rgn.Bounds();
    if (prclDraw) {
      Region window, part;
      if (!window.SetRect(*prclDraw) || !part.Combine(rgn, window, RGN_AND)) return nullptr;
      count = part.RectCount();
      bounds = part.Bounds();
    }
    co.rclBounds = bounds;
    // If the region covers the whole drawing rectangle, nothing needs clipping, however many
    // rectangles the region has elsewhere. Without prclDraw the clip is not marked trivial.
    if (prclDraw && rgn.ContainsRect(*prclDraw)) {
      co.iDComplexity = static_cast<BYTE>(DC_TRIVIAL);
      co.iFComplexity = static_cast<BYTE>(FC_RECT);
    } else {
      co.iDComplexity = static_cast<BYTE>(count > 1 ? DC_COMPLEX : DC_RECT);
      co.iFComplexity = static_cast<BYTE>(count <= 1 ? FC_RECT : count <= 4 ? FC_RECT4 : FC_COMPLEX);
    }
    clip->pending = Ordered(*clip, true, CD_ANY);
    return &clip.release()->hdr.obj;
  });
}

CLIPOBJ* CreateTrivialClipObject(const RECTL* prclBounds) {
  return Guarded<CLIPOBJ*>(nullptr, [&]() -> CLIPOBJ* {
    if (prclBounds && !InRange(*prclBounds)) return Fail<CLIPOBJ*>(nullptr, ERROR_INVALID_PARAMETER);
    auto clip = std::make_unique<EngineClip>();
    CLIPOBJ& co = clip->hdr.obj;
    co.iUniq = NextUniq();
    // Without bounds the rectangle is empty and the enumeration yields nothing.
    co.rclBounds = prclBounds ? *prclBounds : RECTL{0, 0, 0, 0};
    co.iDComplexity = static_cast<BYTE>(DC_TRIVIAL);
    co.iFComplexity = static_cast<BYTE>(FC_RECT);
    co.iMode = static_cast<BYTE>(TC_RECTANGLES);
    clip->pending = Ordered(*clip, true, CD_ANY);
    return &clip.release()->hdr.obj;
  });
}

void DeleteClipObject(CLIPOBJ* pco) {
  if (EngineClip* clip = ClipOf(pco)) {
    clip->hdr.magic = 0;
    delete clip;
  }
}

}  // namespace velq::plat

PLATFORM_API ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
  EngineClip* clip = ClipOf(pco);
  if (!clip || iType != CT_RECTANGLES || iDirection > CD_ANY) return Fail<ULONG>(0, ERROR_INVALID_PARAMETER);
  return Guarded<ULONG>(0, [&]() -> ULONG {
    clip->pending = Ordered(*clip, bAll != FALSE, iDirection);
    clip->next = 0;
    const size_t count = clip->pending.size();
    // A limit of 0 means no limit. With 12 rectangles and a limit of 10 the answer is 0xFFFFFFFF,
    // yet all 12 remain queued for CLIPOBJ_bEnum.
    return (cLimit != 0 && count > cLimit) ? 0xFFFFFFFFu : static_cast<ULONG>(count);
  });
}

PLATFORM_API BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv) {
  EngineClip* clip = ClipOf(pco);
  if (!clip || !pv || cj < sizeof(ULONG)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  // A buffer of 516 bytes has a 4-byte count and room for 32 rectangles of 16 bytes. One too small
  // for a single rectangle gets a count of 0 and makes no progress, so a caller looping on the
  // result must provide room for at least one.
  const size_t room = cj >= offsetof(ENUMRECTS, arcl) ? (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL) : 0;
  const size_t n = std::min(room, clip->pending.size() - clip->next);
  *pv = static_cast<ULONG>(n);
  if (n) {
    std::memcpy(reinterpret_cast<BYTE*>(pv) + offsetof(ENUMRECTS, arcl), clip->pending.data() + clip->next,
                n * sizeof(RECTL));
  }
  clip->next += n;
  // TRUE means that more remain, so the last batch comes with FALSE and the caller must use its
  // rectangles before testing the result.
  return clip->next < clip->pending.size() ? TRUE : FALSE;
}

PLATFORM_API PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  EngineClip* clip = ClipOf(pco);
  if (!clip) return Fail<PATHOBJ*>(nullptr, ERROR_INVALID_PARAMETER);
  PATHOBJ* ppo = CreatePathObject();
  if (!ppo) return nullptr;
  const bool ok = Guarded<bool>(false, [&]() -> bool {
    const CLIPOBJ& co = clip->hdr.obj;
    if (co.iDComplexity == DC_TRIVIAL) {
      const RECTL& r = co.rclBounds;
      // An empty clip gives an empty path, not a failure.
      if (IsEmpty(r)) return true;
      return AddPolygon(ppo, {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}});
    }
    // The outline follows the whole region and is not trimmed to rclBounds.
    for (const auto& loop : RegionOutline(clip->region))
      if (!AddPolygon(ppo, loop)) return false;
    return true;
  });
  // A partly built path is deleted here; on success the caller receives a new path of its own.
  if (!ok) {
    EngDeletePath(ppo);
    return nullptr;
  }
  return ppo;
}
