// Flattening: the figures of a path with every Bezier curve replaced by line segments.
//
// Cut into n equal steps of its parameter, a cubic stays within |B''|max / (8 n^2) of its chord
// polygon, and |B''| is at most 6 L, L being the larger second difference of the control points.
// n = ceil(sqrt(3 L)) keeps that within 1/4 of a 28.4 unit; rounding the points to 28.4 adds at
// most 0.71, so the lines stay within 1/16 device unit.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/engine/internal/engine_state.h"
#include "platform/engine/internal/path_object.h"
#include "platform/engine/objects.h"
#include "platform/engine/path_geometry.h"
#include "platform/engine/region.h"

namespace velq::plat {

using engine::Fail;
using engine::Guarded;

namespace {

constexpr int64_t kMaxFix = int64_t{kMaxDeviceCoord} * 16;

bool FixInRange(const POINTFIX& p) {
  return p.x >= -kMaxFix && p.x <= kMaxFix && p.y >= -kMaxFix && p.y <= kMaxFix;
}

struct Flattener {
  FlatPath& out;
  bool open = false;

  void Add(const POINTFIX& p) {
    if (out.points.size() >= kMaxFlatPoints) throw std::length_error("flattened path too long");
    FlatFigure& f = out.figures.back();
    if (f.count && out.points.back().x == p.x && out.points.back().y == p.y) return;  // repeated point
    out.points.push_back(p);
    ++f.count;
  }

  void Curve(const POINTFIX& p0, const POINTFIX& p1, const POINTFIX& p2, const POINTFIX& p3) {
    const double ax = static_cast<double>(p0.x) - 2.0 * p1.x + p2.x, ay = static_cast<double>(p0.y) - 2.0 * p1.y + p2.y;
    const double bx = static_cast<double>(p1.x) - 2.0 * p2.x + p3.x, by = static_cast<double>(p1.y) - 2.0 * p2.y + p3.y;
    const double l = std::max(std::hypot(ax, ay), std::hypot(bx, by));
    const double want = std::ceil(std::sqrt(3.0 * l));
    const size_t n = static_cast<size_t>(std::clamp(want, 1.0, static_cast<double>(kMaxCurveSegments)));
    for (size_t i = 1; i < n; ++i) {
      const double t = static_cast<double>(i) / static_cast<double>(n), s = 1.0 - t;
      const double c0 = s * s * s, c1 = 3 * s * s * t, c2 = 3 * s * t * t, c3 = t * t * t;
      const double x = c0 * p0.x + c1 * p1.x + c2 * p2.x + c3 * p3.x;
      const double y = c0 * p0.y + c1 * p1.y + c2 * p2.y + c3 * p3.y;
      Add(POINTFIX{static_cast<FIX>(std::lround(x)), static_cast<FIX>(std::lround(y))});
    }
    Add(p3);
  }
};

}  // namespace

BOOL FlattenPath(PATHOBJ* ppo, FlatPath* out) {
  if (!engine::IsEnginePath(ppo) || !out) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    FlatPath flat;
    Flattener f{flat};
    size_t taken = 0;
    PATHOBJ_vEnumStart(ppo);
    BOOL more;
    do {
      PATHDATA pd{};
      more = PATHOBJ_bEnum(ppo, &pd);
      if (pd.count == 0) break;
      if (!pd.pptfx) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
      taken += pd.count;
      if (taken > kMaxFlatPoints) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
      for (ULONG i = 0; i < pd.count; ++i)
        if (!FixInRange(pd.pptfx[i])) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
      ULONG i = 0;
      if (pd.flags & PD_BEGINSUBPATH) {
        flat.figures.push_back({flat.points.size(), 0, false});
        f.open = true;
        f.Add(pd.pptfx[i++]);
      } else if (!f.open) {
        return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);  // a record that continues nothing
      }
      const ULONG rest = pd.count - i;
      if (pd.flags & PD_BEZIERS) {
        if (rest % 3 != 0) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
        for (; i < pd.count; i += 3) {
          const POINTFIX p0 = flat.points.back();
          f.Curve(p0, pd.pptfx[i], pd.pptfx[i + 1], pd.pptfx[i + 2]);
        }
      } else {
        for (; i < pd.count; ++i) f.Add(pd.pptfx[i]);
      }
      if (pd.flags & PD_ENDSUBPATH) {
        flat.figures.back().closed = (pd.flags & PD_CLOSEFIGURE) != 0;
        f.open = false;
      }
    } while (more);
    *out = std::move(flat);
    return TRUE;
  });
}

PATHOBJ* CreatePathFromFigures(const FlatPath& flat) {
  PATHOBJ* ppo = CreatePathObject();
  if (!ppo) return nullptr;
  for (const FlatFigure& f : flat.figures) {
    if (f.count < 2) continue;
    if (f.first > flat.points.size() || f.count > flat.points.size() - f.first) {
      EngDeletePath(ppo);
      return Fail<PATHOBJ*>(nullptr, ERROR_INVALID_PARAMETER);
    }
    const POINTFIX* p = flat.points.data() + f.first;
    bool ok = PathMoveTo(ppo, p[0]) != FALSE;
    for (size_t at = 1; ok && at < f.count; at += kMaxCallPoints) {
      const size_t n = std::min(kMaxCallPoints, f.count - at);  // as many calls as the cap asks
      ok = PathPolyLineTo(ppo, p + at, static_cast<ULONG>(n)) != FALSE;
    }
    if (!ok || (f.closed && !PathCloseFigure(ppo))) {
      EngDeletePath(ppo);
      return nullptr;
    }
  }
  return ppo;
}

}  // namespace velq::plat
