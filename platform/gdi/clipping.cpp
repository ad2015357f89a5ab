// The DC's clip: set from regions and from the ended path, combined in the five modes, and its
// box in logical units.
#include <algorithm>
#include <cmath>

#include "platform/gdi/internal/dc_call.h"
#include "platform/gdi/internal/draw.h"
#include "platform/gdi/internal/path_bracket.h"
#include "platform/gdi/internal/region_object.h"
#include "platform/gdi/paths.h"

namespace velq::plat::gdi {

namespace {

// The clip becomes `mode` of the clip (the surface when there is none) and rgn, within the
// surface; rgn nullptr (RGN_COPY only) removes the clip. The new kind, or ERROR with the clip as
// it was.
int SetClip(DeviceContext& dc, const Region* rgn, int mode) {
  // Built before anything changes, as it serves twice: as the current clip when the DC has none,
  // and as the limit every new clip is cut to.
  Region surface;
  if (!surface.SetRect(SurfaceRect(dc))) return ERROR;
  if (!rgn) {
    dc.attrs.clip.reset();
    return surface.Kind();
  }
  // The result grows in a new region and replaces the clip only once it is complete, so a failure
  // leaves the old clip in force. A state pushed by SaveDC that still points at the old region
  // keeps it unaltered.
  auto out = std::make_shared<Region>();
  // RGN_COPY ignores this operand. For the other modes a DC without a clip counts as clipped to
  // its surface, so RGN_DIFF then leaves the surface minus rgn.
  const Region& current = dc.attrs.clip ? *dc.attrs.clip : surface;
  if (!(mode == RGN_COPY ? out->CopyFrom(*rgn) : out->Combine(current, *rgn, mode)) ||
      !out->Combine(*out, surface, RGN_AND))
    return ERROR;
  const int kind = out->Kind();
  dc.attrs.clip = std::move(out);
  return kind;
}

// Owns the engine path for SelectClipPath, so that each of its early returns deletes it.
struct EnginePathHolder {
  PATHOBJ* ppo;
  ~EnginePathHolder() {
    if (ppo) EngDeletePath(ppo);
  }
};

}  // namespace

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  return WithDC<int>(hdc, ERROR, [&](DeviceContext& dc) -> int {
    if (mode < RGN_AND || mode > RGN_COPY || (!hrgn && mode != RGN_COPY))
      return Fail<int>(ERROR, ERROR_INVALID_PARAMETER);
    if (!hrgn) return SetClip(dc, nullptr, RGN_COPY);
    auto r = FindRegion(hrgn);
    if (!r) return ERROR;
    // Held across the whole combination, because SetClip reads r->rgn in place and not from a
    // copy.
    std::lock_guard<std::mutex> lock(RegionLock());
    return SetClip(dc, &r->rgn, mode);
  });
}

PLATFORM_API int SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

PLATFORM_API BOOL SelectClipPath(HDC hdc, int mode) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (mode < RGN_AND || mode > RGN_COPY || !dc.path || dc.path->open)
      return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    EnginePathHolder ppo{MakeEnginePath(*dc.path, true)};
    if (!ppo.ppo) return FALSE;
    Region area;
    if (!ScanPath(&area, ppo.ppo, dc.attrs.polyFillMode == WINDING ? WINDING : ALTERNATE, SurfaceRect(dc)) ||
        SetClip(dc, &area, mode) == ERROR)
      return FALSE;
    // The path is used up only on success; after a failed call it is still there for another
    // attempt.
    dc.path.reset();
    return TRUE;
  });
}

PLATFORM_API int GetClipBox(HDC hdc, LPRECT prc) {
  return WithDC<int>(hdc, ERROR, [&](DeviceContext& dc) -> int {
    if (!prc) return Fail<int>(ERROR, ERROR_INVALID_PARAMETER);
    RECTL box = SurfaceRect(dc);
    int kind = box.left < box.right && box.top < box.bottom ? SIMPLEREGION : NULLREGION;
    if (dc.attrs.clip) {
      box = dc.attrs.clip->Bounds();
      kind = dc.attrs.clip->Kind();
    }
    if (kind == NULLREGION) {
      *prc = RECT{0, 0, 0, 0};
      return NULLREGION;
    }
    Matrix inv;
    if (!Inverse(DeviceMatrix(dc.attrs), &inv)) return Fail<int>(ERROR, ERROR_INVALID_PARAMETER);
    LONG l = 0, t = 0, r = 0, b = 0;
    bool first = true;
    // All four corners are mapped, since a mirroring or rotating transform can make any of them
    // the smallest or largest. If logical x is minus device x, a box from 0 to 100 maps to 0 and
    // -100, and the minimum and maximum give -100 to 0.
    for (LONG x : {box.left, box.right}) {
      for (LONG y : {box.top, box.bottom}) {
        LONG lx, ly;
        if (!RoundDevice(x * inv.m11 + y * inv.m21 + inv.dx, &lx) ||
            !RoundDevice(x * inv.m12 + y * inv.m22 + inv.dy, &ly))
          return Fail<int>(ERROR, ERROR_INVALID_PARAMETER);
        l = first ? lx : std::min(l, lx);
        r = first ? lx : std::max(r, lx);
        t = first ? ly : std::min(t, ly);
        b = first ? ly : std::max(b, ly);
        first = false;
      }
    }
    *prc = RECT{l, t, r, b};
    return kind;
  });
}
