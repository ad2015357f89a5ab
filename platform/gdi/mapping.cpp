// The DC's coordinate spaces: mapping mode, window and viewport, and the world transform of the
// advanced graphics mode, composed in doubles; and LPtoDP / DPtoLP.
#include "platform/gdi/internal/mapping.h"

#include <cmath>

#include "platform/gdi/internal/dc_call.h"

namespace velq::plat::gdi {

// Builds the logical-to-device transform from a DC's attributes and converts points through it.
// Nothing composed is stored: DeviceMatrix multiplies the world matrix by the page matrix afresh
// on each call, so a changed attribute takes effect at once. Setters that alter the mapping go
// through ChangeMapping, which tries the change on a copy and commits it only if the resulting
// device transform can be inverted; DPtoLP depends on that inverse. LPtoDP and DPtoLP share
// MapPoints and differ only in the matrix they pass.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  r.m11 = a.m11 * b.m11 + a.m12 * b.m21;
  r.m12 = a.m11 * b.m12 + a.m12 * b.m22;
  r.m21 = a.m21 * b.m11 + a.m22 * b.m21;
  r.m22 = a.m21 * b.m12 + a.m22 * b.m22;
  r.dx = a.dx * b.m11 + a.dy * b.m21 + b.dx;
  r.dy = a.dx * b.m12 + a.dy * b.m22 + b.dy;
  return r;
}

// Outside MM_ANISOTROPIC the scale stays at the default matrix's 1 and only the origins count.
// With window extent 1000, viewport extent 500, window origin 100 and viewport origin 20, m11 is
// 0.5 and dx is 20 - 100 * 0.5 = -30, so logical 100 lands on device 20. The extents divide here,
// which is why SetExtent refuses zero.
Matrix PageMatrix(const DcAttributes& a) {
  Matrix m;
  if (a.mapMode == MM_ANISOTROPIC) {
    m.m11 = static_cast<double>(a.viewportExt.cx) / a.windowExt.cx;
    m.m22 = static_cast<double>(a.viewportExt.cy) / a.windowExt.cy;
  }
  m.dx = a.viewportOrg.x - a.windowOrg.x * m.m11;
  m.dy = a.viewportOrg.y - a.windowOrg.y * m.m22;
  return m;
}

Matrix DeviceMatrix(const DcAttributes& a) { return Multiply(a.world, PageMatrix(a)); }

// Divides the adjugate by the determinant, then runs the negated offset through the inverted 2 x 2
// part. *out is written only on success.
bool Inverse(const Matrix& m, Matrix* out) {
  const double det = m.m11 * m.m22 - m.m12 * m.m21;
  if (!std::isfinite(det) || det == 0.0) return false;
  Matrix r;
  r.m11 = m.m22 / det;
  r.m12 = -m.m12 / det;
  r.m21 = -m.m21 / det;
  r.m22 = m.m11 / det;
  r.dx = -(m.dx * r.m11 + m.dy * r.m21);
  r.dy = -(m.dx * r.m12 + m.dy * r.m22);
  // The determinant does not involve dx and dy, so a non-finite offset gets past the test above; a
  // tiny determinant can also make the quotients overflow.
  for (double v : {m.m11, m.m12, m.m21, m.m22, m.dx, m.dy, r.m11, r.m12, r.m21, r.m22, r.dx, r.dy})
    if (!std::isfinite(v)) return false;
  *out = r;
  return true;
}

bool Invertible(const Matrix& m) {
  Matrix unused;
  return Inverse(m, &unused);
}

// Scales of 2 and 8 give 4. The absolute value keeps mirrored transforms, whose determinant is
// negative, from yielding NaN.
double LengthScale(const Matrix& m) { return std::sqrt(std::fabs(m.m11 * m.m22 - m.m12 * m.m21)); }

bool RoundDevice(double v, LONG* out) {
  const double r = std::round(v);  // halves away from zero
  // The range is tested before the cast, since converting a double that LONG cannot hold is
  // undefined.
  if (!std::isfinite(r) || r < -kMaxDeviceCoord || r > kMaxDeviceCoord) return false;
  *out = static_cast<LONG>(r);
  return true;
}

bool ToFix(const Matrix& m, double x, double y, POINTFIX* out) {
  const double dx = x * m.m11 + y * m.m21 + m.dx;
  const double dy = x * m.m12 + y * m.m22 + m.dy;
  if (!(std::fabs(dx) <= kMaxDeviceCoord && std::fabs(dy) <= kMaxDeviceCoord)) return false;  // NaN too
  // The limit above applies to whole units, before the scaling by 16. A coordinate of 1.53125
  // becomes 24.5 sixteenths and is stored as 25.
  out->x = static_cast<FIX>(std::round(dx * 16.0));
  out->y = static_cast<FIX>(std::round(dy * 16.0));
  return true;
}

namespace {

// Applies change to a copy of the attributes and keeps it when the device transform stays
// usable; otherwise ERROR_INVALID_PARAMETER and the DC unchanged.
template <typename F>
BOOL ChangeMapping(DeviceContext& dc, F change) {
  // change may refuse by returning false; the invertibility test is then skipped, and the
  // half-edited copy is dropped either way.
  DcAttributes next = dc.attrs;
  if (!change(next) || !Invertible(DeviceMatrix(next))) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  dc.attrs = next;
  return TRUE;
}

BOOL SetPoint(HDC hdc, POINT DcAttributes::*field, int x, int y, LPPOINT pOld) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    // Copied before the change overwrites the field; the caller's pOld is filled only once the
    // change has been kept.
    const POINT old = dc.attrs.*field;
    if (!ChangeMapping(dc, [&](DcAttributes& a) {
          a.*field = POINT{x, y};
          return true;
        }))
      return FALSE;
    if (pOld) *pOld = old;
    return TRUE;
  });
}

BOOL SetExtent(HDC hdc, SIZE DcAttributes::*field, int x, int y, LPSIZE pOld) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    // Zero is refused in both modes, although in MM_TEXT a non-zero extent is accepted and then
    // ignored.
    if (x == 0 || y == 0) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    const SIZE old = dc.attrs.*field;
    // Only the anisotropic mode has extents of its own; in MM_TEXT they stay 1.
    if (dc.attrs.mapMode == MM_ANISOTROPIC && !ChangeMapping(dc, [&](DcAttributes& a) {
          a.*field = SIZE{x, y};
          return true;
        }))
      return FALSE;
    if (pOld) *pOld = old;
    return TRUE;
  });
}

template <typename T>
BOOL GetValue(HDC hdc, T DcAttributes::*field, T* out) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (!out) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    *out = dc.attrs.*field;
    return TRUE;
  });
}

// Requires the caller's matrix to be invertible by itself; ChangeMapping tests again after
// composition, because a product can still overflow or underflow.
bool FromXform(const XFORM* pxf, Matrix* out) {
  if (!pxf) return false;
  Matrix m{pxf->eM11, pxf->eM12, pxf->eM21, pxf->eM22, pxf->eDx, pxf->eDy};
  if (!Invertible(m)) return false;
  *out = m;
  return true;
}

// Maps c points through m, all or none.
BOOL MapPoints(const Matrix& m, LPPOINT ppt, int c) {
  if (c < 0 || (c > 0 && !ppt)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  auto map = [&](const POINT& p, LONG* x, LONG* y) {
    return RoundDevice(p.x * m.m11 + p.y * m.m21 + m.dx, x) && RoundDevice(p.x * m.m12 + p.y * m.m22 + m.dy, y);
  };
  LONG x, y;
  // A first pass only tests, so a point out of range late in the array leaves the earlier ones
  // unconverted. The second pass repeats the same arithmetic and cannot fail.
  for (int i = 0; i < c; ++i)
    if (!map(ppt[i], &x, &y)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  for (int i = 0; i < c; ++i) {
    map(ppt[i], &x, &y);
    ppt[i] = POINT{x, y};
  }
  return TRUE;
}

}  // namespace

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API int SetMapMode(HDC hdc, int mode) {
  return WithDC<int>(hdc, 0, [&](DeviceContext& dc) -> int {
    if (mode != MM_TEXT && mode != MM_ANISOTROPIC) return Fail<int>(0, ERROR_INVALID_PARAMETER);
    const int old = dc.attrs.mapMode;
    if (!ChangeMapping(dc, [&](DcAttributes& a) {
          a.mapMode = mode;
          // PageMatrix ignores the extents in MM_TEXT, but the getters report them and a later
          // switch to MM_ANISOTROPIC starts from them, at 1:1. The origins are kept.
          if (mode == MM_TEXT) a.windowExt = a.viewportExt = SIZE{1, 1};
          return true;
        }))
      return 0;
    return old;
  });
}
PLATFORM_API int GetMapMode(HDC hdc) {
  return WithDC<int>(hdc, 0, [&](DeviceContext& dc) -> int { return dc.attrs.mapMode; });
}

PLATFORM_API BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT pptOld) {
  return SetPoint(hdc, &DcAttributes::windowOrg, x, y, pptOld);
}
PLATFORM_API BOOL GetWindowOrgEx(HDC hdc, LPPOINT ppt) { return GetValue(hdc, &DcAttributes::windowOrg, ppt); }
PLATFORM_API BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT pptOld) {
  return SetPoint(hdc, &DcAttributes::viewportOrg, x, y, pptOld);
}
PLATFORM_API BOOL GetViewportOrgEx(HDC hdc, LPPOINT ppt) { return GetValue(hdc, &DcAttributes::viewportOrg, ppt); }
PLATFORM_API BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE pszOld) {
  return SetExtent(hdc, &DcAttributes::windowExt, x, y, pszOld);
}
PLATFORM_API BOOL GetWindowExtEx(HDC hdc, LPSIZE psz) { return GetValue(hdc, &DcAttributes::windowExt, psz); }
PLATFORM_API BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE pszOld) {
  return SetExtent(hdc, &DcAttributes::viewportExt, x, y, pszOld);
}
PLATFORM_API BOOL GetViewportExtEx(HDC hdc, LPSIZE psz) { return GetValue(hdc, &DcAttributes::viewportExt, psz); }

PLATFORM_API int SetGraphicsMode(HDC hdc, int mode) {
  return WithDC<int>(hdc, 0, [&](DeviceContext& dc) -> int {
    const Matrix& w = dc.attrs.world;
    // Leaving GM_ADVANCED needs an exact identity, and both world setters demand GM_ADVANCED, so
    // DeviceMatrix can apply the world matrix without looking at the mode. Scalings that should
    // cancel may miss by a rounding error; MWT_IDENTITY restores it exactly.
    const bool identity = w.m11 == 1 && w.m12 == 0 && w.m21 == 0 && w.m22 == 1 && w.dx == 0 && w.dy == 0;
    if ((mode != GM_COMPATIBLE && mode != GM_ADVANCED) || (mode == GM_COMPATIBLE && !identity))
      return Fail<int>(0, ERROR_INVALID_PARAMETER);
    const int old = dc.attrs.graphicsMode;
    dc.attrs.graphicsMode = mode;
    return old;
  });
}
PLATFORM_API int GetGraphicsMode(HDC hdc) {
  return WithDC<int>(hdc, 0, [&](DeviceContext& dc) -> int { return dc.attrs.graphicsMode; });
}

PLATFORM_API BOOL SetWorldTransform(HDC hdc, const XFORM* pxf) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    Matrix m;
    if (dc.attrs.graphicsMode != GM_ADVANCED || !FromXform(pxf, &m)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    return ChangeMapping(dc, [&](DcAttributes& a) {
      a.world = m;
      return true;
    });
  });
}

PLATFORM_API BOOL ModifyWorldTransform(HDC hdc, const XFORM* pxf, DWORD mode) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (dc.attrs.graphicsMode != GM_ADVANCED) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    Matrix m;
    // MWT_IDENTITY does not read pxf, which may then be null. An unknown mode gets as far as the
    // switch, whose default refuses it.
    if (mode != MWT_IDENTITY && !FromXform(pxf, &m)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    return ChangeMapping(dc, [&](DcAttributes& a) {
      // With a world that shifts x by 10 and a new transform that doubles it, x = 5 goes to 5 * 2
      // + 10 = 20 when multiplied on the left and to (5 + 10) * 2 = 30 on the right.
      switch (mode) {
        case MWT_IDENTITY:
          a.world = Matrix{};
          return true;
        case MWT_LEFTMULTIPLY:  // the new transform applies first
          a.world = Multiply(m, a.world);
          return true;
        case MWT_RIGHTMULTIPLY:
          a.world = Multiply(a.world, m);
          return true;
        default:
          return false;
      }
    });
  });
}

PLATFORM_API BOOL GetWorldTransform(HDC hdc, LPXFORM pxf) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (!pxf) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    // The world is composed in doubles and narrowed to floats here, so reading it and setting it
    // again can lose precision.
    const Matrix& w = dc.attrs.world;
    *pxf = XFORM{static_cast<FLOAT>(w.m11), static_cast<FLOAT>(w.m12), static_cast<FLOAT>(w.m21),
                 static_cast<FLOAT>(w.m22), static_cast<FLOAT>(w.dx),  static_cast<FLOAT>(w.dy)};
    return TRUE;
  });
}

PLATFORM_API BOOL LPtoDP(HDC hdc, LPPOINT ppt, int c) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL { return MapPoints(DeviceMatrix(dc.attrs), ppt, c); });
}

PLATFORM_API BOOL DPtoLP(HDC hdc, LPPOINT ppt, int c) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    Matrix inv;
    // Results are rounded to integers in each direction, so a round trip need not be exact: at
    // scale 0.5, logical 3 maps to 1.5, is rounded to device 2 and comes back as 4.
    if (!Inverse(DeviceMatrix(dc.attrs), &inv)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    return MapPoints(inv, ppt, c);
  });
}
