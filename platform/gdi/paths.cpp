// The path bracket, PolyDraw, and StrokePath, FillPath and StrokeAndFillPath.
#include "platform/gdi/paths.h"

#include "platform/gdi/internal/dc_call.h"
#include "platform/gdi/internal/draw.h"
#include "platform/gdi/internal/path_bracket.h"

namespace velq::plat::gdi {

namespace {

struct EnginePathHolder {
  PATHOBJ* ppo;
  ~EnginePathHolder() {
    if (ppo) EngDeletePath(ppo);
  }
};

// The ended path of the DC, stroked and/or filled, and consumed.
BOOL DrawEndedPath(HDC hdc, bool stroke, bool fill) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (!CanDraw(dc)) return FALSE;
    if (!dc.path || dc.path->open) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    // Taken out of the DC first, so the path is used up even if building or drawing it fails. The
    // refusals above leave it in place.
    const std::shared_ptr<PathBracket> path = std::move(dc.path);
    // Open figures are closed only when filling, so StrokePath alone leaves their ends apart.
    EnginePathHolder ppo{MakeEnginePath(*path, fill)};
    if (!ppo.ppo) return FALSE;
    return DrawPath(dc, ppo.ppo, stroke, fill);
  });
}

}  // namespace

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API BOOL BeginPath(HDC hdc) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (!CanDraw(dc)) return FALSE;
    dc.path = std::make_shared<PathBracket>();
    return TRUE;
  });
}

PLATFORM_API BOOL EndPath(HDC hdc) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    PathBracket* b = OpenBracket(dc);
    if (!b) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    b->open = false;
    return TRUE;
  });
}

PLATFORM_API BOOL AbortPath(HDC hdc) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    dc.path.reset();
    return TRUE;
  });
}

PLATFORM_API BOOL CloseFigure(HDC hdc) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    PathBracket* b = OpenBracket(dc);
    // Something to close: the last figure has a line or a curve.
    if (!b || b->types.empty() || b->types.back() == PT_MOVETO) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    b->types.back() |= PT_CLOSEFIGURE;
    // Makes the next line begin with a move of its own, even if it starts at the very point where
    // this figure ended.
    b->newFigure = true;
    return TRUE;
  });
}

PLATFORM_API BOOL PolyDraw(HDC hdc, const POINT* ppt, const BYTE* pj, int cpt) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (cpt < 0 || static_cast<size_t>(cpt) > kMaxDrawPoints || (cpt && (!ppt || !pj)))
      return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    const size_t c = static_cast<size_t>(cpt);
    // Has to come before AddPolyDraw, which takes three points for each Bezier without checking
    // that they are there.
    if (!PolyDrawKindsOk(pj, c)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    if (!CanDraw(dc)) return FALSE;
    const Matrix m = DeviceMatrix(dc.attrs);
    std::vector<POINTFIX> pts;
    POINTFIX current;
    if (!MapToFix(m, ppt, c, &pts)) return FALSE;
    if (!ToFix(m, dc.attrs.current.x, dc.attrs.current.y, &current)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    if (PathBracket* b = OpenBracket(dc)) {
      if (!AddPolyDraw(*b, current, pts.data(), pj, c)) return FALSE;
    } else {
      PathBracket figures;
      if (!AddPolyDraw(figures, current, pts.data(), pj, c)) return FALSE;
      EnginePathHolder ppo{MakeEnginePath(figures, false)};
      if (!ppo.ppo || !DrawPath(dc, ppo.ppo, true, false)) return FALSE;
    }
    // Stored in logical units and only after success, so a failed call leaves the position alone.
    // After a closing point it is the last point given, not the start of the figure.
    if (c) dc.attrs.current = ppt[c - 1];
    return TRUE;
  });
}

PLATFORM_API BOOL StrokePath(HDC hdc) { return DrawEndedPath(hdc, true, false); }
PLATFORM_API BOOL FillPath(HDC hdc) { return DrawEndedPath(hdc, false, true); }
PLATFORM_API BOOL StrokeAndFillPath(HDC hdc) { return DrawEndedPath(hdc, true, true); }
