// Closed shapes and brush rectangles: Polygon, Rectangle, Ellipse, FillRect, PatBlt.
#include <algorithm>

#include "platform/gdi/internal/dc_call.h"
#include "platform/gdi/internal/draw.h"
#include "platform/gdi/internal/path_bracket.h"

namespace velq::plat::gdi {

namespace {

// The distance from a Bezier's end to its control point for a quarter ellipse of radius 1.
constexpr double kKappa = 0.5522847498307936;

// One closed figure of device points, lines or Beziers after the first point, stroked and filled.
BOOL ClosedFigure(DeviceContext& dc, const std::vector<POINTFIX>& pts, bool beziers) {
  // Inside an open path bracket the figure only joins the path, and drawing waits for the
  // bracket's owner. The point list must hold at least two entries, since &pts[1] is taken on both
  // branches; the callers pass two or more, 4 or 13 points.
  if (PathBracket* b = OpenBracket(dc))
    return AddFigure(*b, pts[0], false, &pts[1], pts.size() - 1, beziers ? PT_BEZIERTO : PT_LINETO, true);
  DevicePath path;
  if (!path) return FALSE;
  // The first point is the start of the figure, so it is not counted here: an ellipse's 13 points
  // give 12, which is three for each of its four Beziers.
  const ULONG n = static_cast<ULONG>(pts.size() - 1);
  if (!PathMoveTo(path.get(), pts[0]) ||
      !(beziers ? PathPolyBezierTo(path.get(), &pts[1], n) : PathPolyLineTo(path.get(), &pts[1], n)) ||
      !PathCloseFigure(path.get()))
    return FALSE;
  return DrawPath(dc, path.get(), true, true);
}

// A box in logical units, in order, moved inside by half the width of a PS_INSIDEFRAME pen.
struct Box {
  double l, t, r, b;
};
// The corners may come in any order, as min and max sort them: left 10, top 50, right 110, bottom
// 20 gives the box 10, 20, 110, 50. Doubles are used because half a pen width can be a fraction.
Box ShapeBox(const DcAttributes& a, int left, int top, int right, int bottom) {
  Box box{static_cast<double>(std::min(left, right)), static_cast<double>(std::min(top, bottom)),
          static_cast<double>(std::max(left, right)), static_cast<double>(std::max(top, bottom))};
  const auto* pen = a.pen.as<PenObject>();
  if (pen && (pen->style & PS_STYLE_MASK) == PS_INSIDEFRAME && pen->Geometric()) {
    // The inset is capped at half of each side, so that a wide pen cannot turn the box inside out.
    // A pen of width 10 on a box of 100 by 6 gives min(5, 50, 3) = 3, and the box shrinks to a
    // line of height 0.
    const double half = std::min({pen->width / 2.0, (box.r - box.l) / 2, (box.b - box.t) / 2});
    box = Box{box.l + half, box.t + half, box.r - half, box.b - half};
  }
  return box;
}

// Takes fractional logical points, which the inset and the Bezier control points need. It stops at
// the first point that does not convert, leaving the output partly filled, so callers must drop it
// on false.
bool MapAll(const Matrix& m, const double (*xy)[2], size_t c, std::vector<POINTFIX>* out) {
  out->resize(c);
  for (size_t i = 0; i < c; ++i)
    if (!ToFix(m, xy[i][0], xy[i][1], &(*out)[i])) return Fail<bool>(false, ERROR_INVALID_PARAMETER);
  return true;
}

}  // namespace

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API BOOL Polygon(HDC hdc, const POINT* ppt, int c) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    // The test for c < 2 comes before the cast to size_t, which would turn a negative count into a
    // huge one.
    if (!ppt || c < 2 || static_cast<size_t>(c) > kMaxDrawPoints) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    if (!CanDraw(dc)) return FALSE;
    std::vector<POINTFIX> pts;
    if (!MapToFix(DeviceMatrix(dc.attrs), ppt, static_cast<size_t>(c), &pts)) return FALSE;
    // The closing edge comes from the figure being closed, so the caller need not repeat the first
    // point at the end.
    return ClosedFigure(dc, pts, false);
  });
}

PLATFORM_API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (!CanDraw(dc)) return FALSE;
    const Box b = ShapeBox(dc.attrs, left, top, right, bottom);
    const double corners[4][2] = {{b.l, b.t}, {b.r, b.t}, {b.r, b.b}, {b.l, b.b}};
    std::vector<POINTFIX> pts;
    if (!MapAll(DeviceMatrix(dc.attrs), corners, 4, &pts)) return FALSE;
    // The first edge horizontal on the device: under a quarter turn it is the logical left edge.
    if (pts[0].y != pts[1].y && pts[0].y == pts[3].y) std::swap(pts[1], pts[3]);
    // Swapping points 1 and 3 walks the same four corners the other way round, so the shape stays
    // the same. For example (0,0), (0,10), (-20,10), (-20,0) becomes (0,0), (-20,0), (-20,10),
    // (0,10). A box turned by another angle has no horizontal edge and keeps its order.
    return ClosedFigure(dc, pts, false);
  });
}

PLATFORM_API BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (!CanDraw(dc)) return FALSE;
    const Box b = ShapeBox(dc.attrs, left, top, right, bottom);
    const double cx = (b.l + b.r) / 2, cy = (b.t + b.b) / 2, rx = (b.r - b.l) / 2, ry = (b.b - b.t) / 2;
    const double kx = kKappa * rx, ky = kKappa * ry;
    // Starts at the right end, passes the points at cy + ry, cx - rx and cy - ry, and returns to
    // the start. Neighbouring Beziers share their end point, hence 1 + 4 * 3 = 13 points. With rx
    // = 100 the control points lie about 55.2 from the axis.
    const double xy[13][2] = {{cx + rx, cy},      {cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry},
                              {cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy},      {cx - rx, cy - ky},
                              {cx - kx, cy - ry}, {cx, cy - ry},      {cx + kx, cy - ry}, {cx + rx, cy - ky},
                              {cx + rx, cy}};
    std::vector<POINTFIX> pts;
    if (!MapAll(DeviceMatrix(dc.attrs), xy, 13, &pts)) return FALSE;
    return ClosedFigure(dc, pts, true);
  });
}

PLATFORM_API int FillRect(HDC hdc, const RECT* prc, HBRUSH hbr) {
  return WithDC<int>(hdc, 0, [&](DeviceContext& dc) -> int {
    if (!prc) return Fail<int>(0, ERROR_INVALID_PARAMETER);
    auto obj = FindObject(reinterpret_cast<HGDIOBJ>(hbr));
    if (!obj) return 0;
    // The type must be known before the cast to BrushObject below, because static_pointer_cast
    // checks nothing at run time.
    if (obj->type != OBJ_BRUSH) return Fail<int>(0, ERROR_INVALID_HANDLE);
    if (!CanDraw(dc)) return 0;
    RECTL r;
    if (!MapRect(DeviceMatrix(dc.attrs), prc->left, prc->top, prc->right, prc->bottom, &r)) return 0;
    // 0xF0 is the raster operation byte of PATCOPY (0x00F00021). The brush is the one passed in;
    // the DC's selected brush plays no part.
    return BrushBlt(dc, r, std::static_pointer_cast<BrushObject>(obj), 0xF0u);
  });
}

PLATFORM_API BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    // Bits 16 to 23 hold the operation's truth table, where the source is bit 1 of the index. The
    // source is unused when the entries with and without it agree: 0xF0 gives 0x30 on both sides
    // and passes, while 0xCC gives 0x33 against 0x00 and is refused.
    const ULONG rop3 = (rop >> 16) & 0xFFu;
    // No source here: a raster operation that reads one is refused.
    if (((rop3 >> 2) & 0x33u) != (rop3 & 0x33u)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    if (!CanDraw(dc)) return FALSE;
    RECTL r;
    // The sums are made in 64 bits because x + w can overflow an int, and they are range-checked
    // before they are narrowed to LONG for MapRect.
    const int64_t right = int64_t{x} + w, bottom = int64_t{y} + h;
    if (right < -kMaxDeviceCoord || right > kMaxDeviceCoord || bottom < -kMaxDeviceCoord || bottom > kMaxDeviceCoord)
      return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    if (!MapRect(DeviceMatrix(dc.attrs), x, y, static_cast<LONG>(right), static_cast<LONG>(bottom), &r)) return FALSE;
    return BrushBlt(dc, r, std::static_pointer_cast<BrushObject>(dc.attrs.brush.shared()), rop3);
  });
}
