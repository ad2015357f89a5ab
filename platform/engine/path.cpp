// Engine paths: figures of line and Bezier runs in 28.4 device coordinates, built by the layer and
// enumerated by drivers record by record.
#include <algorithm>
#include <vector>

#include "platform/engine/internal/engine_state.h"
#include "platform/engine/internal/path_object.h"
#include "platform/engine/objects.h"
#include "platform/engine/region.h"

namespace velq::plat::engine {
namespace {

// Builds paths from move, line, Bezier and close calls, and hands them out one run at a time
// through PATHOBJ_bEnum. Callers hold a pointer to the PATHOBJ inside an EnginePath's header, and
// PathOf leads from it back to the owner. Calls that add points pass them to Note for the bounds,
// then call Publish to refresh the public fields. The enumeration position lives in the path
// itself, so a path has one enumeration at a time, which PATHOBJ_vEnumStart rewinds.
struct EnginePath;
using PathHeader = ObjectHeader<PATHOBJ, EnginePath>;

// A run of points of one kind. A figure's first run starts with the figure's first point.
struct Run {
  bool bezier = false;
  std::vector<POINTFIX> pts;
};

struct Figure {
  std::vector<Run> runs;
  bool closed = false;
};

struct EnginePath {
  PathHeader hdr{};
  std::vector<Figure> figures;
  size_t enumFigure = 0;
  size_t enumRun = 0;
  RECTFX bounds{};
  bool anyPoint = false;
  bool allIntegers = true;
  ULONG lines = 0;
  ULONG curves = 0;

  EnginePath() {
    hdr.magic = kPathMagic;
    hdr.owner = this;
  }

  void Note(const POINTFIX& p) {
    if (!anyPoint) {
      bounds = {p.x, p.y, p.x, p.y};
      anyPoint = true;
    } else {
      bounds.xLeft = std::min(bounds.xLeft, p.x);
      bounds.yTop = std::min(bounds.yTop, p.y);
      bounds.xRight = std::max(bounds.xRight, p.x);
      bounds.yBottom = std::max(bounds.yBottom, p.y);
    }
    // The low four bits of a 28.4 value are its fraction: 32 is 2.0 and passes, 40 is 2.5 and
    // clears the flag for good.
    if ((p.x & 15) != 0 || (p.y & 15) != 0) allIntegers = false;
  }

  void Publish() {
    hdr.obj.fl = (curves ? PO_BEZIERS : 0u) | ((anyPoint && allIntegers) ? PO_ALL_INTEGERS : 0u);
    // This counts segments, not points: two lines and one Bezier give 3.
    hdr.obj.cCurves = lines + curves;
  }

  // The figure that a line or a curve continues, or nullptr when there is no current point.
  Figure* Current() {
    if (figures.empty()) return nullptr;
    if (figures.back().closed) {
      // Drawing on after a close begins a new figure at the closed one's first point. The point is
      // copied out first because push_back may move the figures, and it needs no Note since the
      // bounds already hold it.
      POINTFIX start = figures.back().runs.front().pts.front();
      figures.push_back(Figure{{Run{false, {start}}}, false});
    }
    return &figures.back();
  }
};

EnginePath* PathOf(PATHOBJ* ppo) { return OwnerOf<EnginePath>(ppo, kPathMagic); }

// Points of one call: at most kMaxCallPoints, each within +-kMaxDeviceCoord device units.
bool PointsOk(const POINTFIX* p, ULONG n) {
  // In 28.4 form the limit is 0x7FFFFFF0, which still fits a 32-bit LONG.
  constexpr int64_t kMaxFix = int64_t{kMaxDeviceCoord} * 16;
  if (n > kMaxCallPoints) return false;
  for (ULONG i = 0; i < n; ++i)
    if (p[i].x < -kMaxFix || p[i].x > kMaxFix || p[i].y < -kMaxFix || p[i].y > kMaxFix) return false;
  return true;
}

}  // namespace

bool IsEnginePath(PATHOBJ* ppo) { return PathOf(ppo) != nullptr; }

}  // namespace velq::plat::engine

using namespace velq::plat;
using namespace velq::plat::engine;

namespace velq::plat {

// The caller owns the result and frees it with EngDeletePath, which deletes the whole EnginePath
// around it.
PATHOBJ* CreatePathObject() {
  auto* path = new (std::nothrow) EnginePath;
  if (!path) return Fail<PATHOBJ*>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
  path->Publish();
  return &path->hdr.obj;
}

BOOL PathMoveTo(PATHOBJ* ppo, POINTFIX ptfx) {
  EnginePath* path = PathOf(ppo);
  if (!path || !PointsOk(&ptfx, 1)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // Every move opens a figure, even when nothing is drawn from it; such a figure enumerates as a
    // run of one point and counts in the bounds.
    path->figures.push_back(Figure{{Run{false, {ptfx}}}, false});
    path->Note(ptfx);
    path->Publish();
    return TRUE;
  });
}

BOOL PathPolyLineTo(PATHOBJ* ppo, const POINTFIX* pptfx, ULONG cptfx) {
  EnginePath* path = PathOf(ppo);
  if (!path || (cptfx && !pptfx) || !PointsOk(pptfx, cptfx)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Figure* fig = path->Current();
    if (!fig) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    if (cptfx == 0) return TRUE;
    // The new run does not repeat the point where the curve ended, so its first line starts at the
    // last point of the run before it.
    if (fig->runs.back().bezier) fig->runs.push_back(Run{});
    auto& pts = fig->runs.back().pts;
    pts.insert(pts.end(), pptfx, pptfx + cptfx);
    for (ULONG i = 0; i < cptfx; ++i) path->Note(pptfx[i]);
    path->lines += cptfx;
    path->Publish();
    return TRUE;
  });
}

BOOL PathPolyBezierTo(PATHOBJ* ppo, const POINTFIX* pptfx, ULONG cptfx) {
  EnginePath* path = PathOf(ppo);
  if (!path || (cptfx && !pptfx) || cptfx % 3 != 0 || !PointsOk(pptfx, cptfx))
    return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Figure* fig = path->Current();
    if (!fig) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    if (cptfx == 0) return TRUE;
    Run& last = fig->runs.back();
    if (!last.bezier) {
      // After a bare move the start point joins the curves, so one Bezier gives a run of 4 points.
      // After lines, the same call gives a new run of just 3.
      if (fig->runs.size() == 1 && last.pts.size() == 1)
        last.bezier = true;  // the figure's first run: its first point and the curves
      else
        fig->runs.push_back(Run{true, {}});
    }
    // Fetched again rather than through last, which dangles if push_back moved the runs.
    auto& pts = fig->runs.back().pts;
    pts.insert(pts.end(), pptfx, pptfx + cptfx);
    for (ULONG i = 0; i < cptfx; ++i) path->Note(pptfx[i]);
    path->curves += cptfx / 3;
    path->Publish();
    return TRUE;
  });
}

BOOL PathCloseFigure(PATHOBJ* ppo) {
  EnginePath* path = PathOf(ppo);
  if (!path || path->figures.empty()) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  path->figures.back().closed = true;
  return TRUE;
}

}  // namespace velq::plat

PLATFORM_API void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (EnginePath* path = PathOf(ppo)) {
    path->enumFigure = 0;
    path->enumRun = 0;
  }
}

// TRUE means that more records follow this one, so the last record arrives together with FALSE and
// must be handled before the result is tested. The points are not copied: the record refers to the
// path's own storage, which adding points may move.
PLATFORM_API BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  EnginePath* path = PathOf(ppo);
  if (!path || !ppd) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  if (path->enumFigure >= path->figures.size()) {
    *ppd = PATHDATA{0, 0, nullptr};
    return FALSE;
  }
  Figure& fig = path->figures[path->enumFigure];
  Run& run = fig.runs[path->enumRun];
  FLONG flags = run.bezier ? PD_BEZIERS : 0u;
  // A figure with a single run gets both the begin and the end flags in one record.
  if (path->enumRun == 0) flags |= PD_BEGINSUBPATH | PD_RESETSTYLE;
  if (path->enumRun + 1 == fig.runs.size()) {
    flags |= PD_ENDSUBPATH | (fig.closed ? PD_CLOSEFIGURE : 0u);
    ++path->enumFigure;
    path->enumRun = 0;
  } else {
    ++path->enumRun;
  }
  *ppd = PATHDATA{flags, static_cast<ULONG>(run.pts.size()), run.pts.data()};
  return path->enumFigure < path->figures.size() ? TRUE : FALSE;
}

PLATFORM_API void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
  EnginePath* path = PathOf(ppo);
  if (!prectfx) return;
  *prectfx = (path && path->anyPoint) ? path->bounds : RECTFX{0, 0, 0, 0};
}

PLATFORM_API void EngDeletePath(PATHOBJ* ppo) {
  if (EnginePath* path = PathOf(ppo)) {
    path->hdr.magic = 0;
    delete path;
  }
}
