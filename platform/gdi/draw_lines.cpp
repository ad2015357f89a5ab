// Lines and curves: MoveToEx, LineTo, Polyline, PolylineTo, PolyBezier, PolyBezierTo.
#include "platform/gdi/internal/dc_call.h"
#include "platform/gdi/internal/draw.h"
#include "platform/gdi/internal/path_bracket.h"

namespace velq::plat::gdi {

namespace {

// One open figure: from the current position (fromCurrent) or the first point, then lines or
// Beziers through the rest. The current position moves to the last point when moveCurrent.
BOOL Figure(HDC hdc, const POINT* ppt, size_t c, bool fromCurrent, bool beziers, bool moveCurrent) {
  // The current position moves only after everything else has succeeded, so a failed call leaves
  // it where it was.
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (!CanDraw(dc)) return FALSE;
    const Matrix m = DeviceMatrix(dc.attrs);
    std::vector<POINTFIX> pts;
    POINTFIX start;
    if (!MapToFix(m, ppt, c, &pts)) return FALSE;
    if (fromCurrent) {
      if (!ToFix(m, dc.attrs.current.x, dc.attrs.current.y, &start)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    } else {
      // The first point becomes the start and leaves the list. This needs at least one point,
      // which the callers' CountOk guarantees.
      start = pts.front();
      pts.erase(pts.begin());
    }
    // With a path bracket open, the figure is recorded in device coordinates under the present
    // transform, and nothing is drawn.
    if (PathBracket* b = OpenBracket(dc)) {
      if (!AddFigure(*b, start, fromCurrent, pts.data(), pts.size(), beziers ? PT_BEZIERTO : PT_LINETO, false))
        return FALSE;
      // The current position is kept in logical units, so it comes from ppt and not from the
      // mapped points.
      if (moveCurrent) dc.attrs.current = ppt[c - 1];
      return TRUE;
    }
    DevicePath path;
    if (!path) return FALSE;
    const ULONG n = static_cast<ULONG>(pts.size());
    if (!PathMoveTo(path.get(), start) ||
        !(beziers ? PathPolyBezierTo(path.get(), pts.data(), n) : PathPolyLineTo(path.get(), pts.data(), n)))
      return FALSE;
    if (!DrawPath(dc, path.get(), true, false)) return FALSE;
    if (moveCurrent) dc.attrs.current = ppt[c - 1];
    return TRUE;
  });
}

// The 64-bit count serves both int and DWORD callers: a negative int stays negative and is
// refused, and a huge DWORD stays above the cap.
bool CountOk(const POINT* ppt, int64_t c, int64_t least) {
  if (!ppt || c < least || c > static_cast<int64_t>(kMaxDrawPoints)) return Fail<bool>(false, ERROR_INVALID_PARAMETER);
  return true;
}

}  // namespace

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT pptOld) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (pptOld) *pptOld = dc.attrs.current;
    dc.attrs.current = POINT{x, y};
    // The position moved without a line, so the bracket is told that a new figure begins.
    if (PathBracket* b = OpenBracket(dc)) b->newFigure = true;
    return TRUE;
  });
}

PLATFORM_API BOOL LineTo(HDC hdc, int x, int y) {
  const POINT to{x, y};
  return Figure(hdc, &to, 1, true, false, true);
}

PLATFORM_API BOOL Polyline(HDC hdc, const POINT* ppt, int c) {
  if (!CountOk(ppt, c, 2)) return FALSE;
  return Figure(hdc, ppt, static_cast<size_t>(c), false, false, false);
}

PLATFORM_API BOOL PolylineTo(HDC hdc, const POINT* ppt, DWORD c) {
  if (!CountOk(ppt, c, 1)) return FALSE;
  return Figure(hdc, ppt, c, true, false, true);
}

PLATFORM_API BOOL PolyBezier(HDC hdc, const POINT* ppt, DWORD c) {
  // One start point and three more for each curve: 7 points make two curves, while 5 are refused.
  if (!CountOk(ppt, c, 4) || (c - 1) % 3 != 0) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  return Figure(hdc, ppt, c, false, true, false);
}

PLATFORM_API BOOL PolyBezierTo(HDC hdc, const POINT* ppt, DWORD c) {
  // The current position is the start here, so the count is a plain multiple of three: 6 points
  // make two curves.
  if (!CountOk(ppt, c, 3) || c % 3 != 0) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  return Figure(hdc, ppt, c, true, true, true);
}
