// Engine transforms: the float matrix a driver reads, and points mapped forward, backward and into
// 28.4 fixed point.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "platform/engine/internal/engine_state.h"
#include "platform/engine/objects.h"

namespace velq::plat::engine {
namespace {

struct EngineXform;
using XformHeader = ObjectHeader<XFORMOBJ, EngineXform>;

struct EngineXform {
  XformHeader hdr{};
  XFORML m{};

  explicit EngineXform(const XFORML& x) : m(x) {
    hdr.magic = kXformMagic;
    hdr.owner = this;
  }
};

EngineXform* XformOf(XFORMOBJ* pxo) { return OwnerOf<EngineXform>(pxo, kXformMagic); }

ULONG Complexity(const XFORML& m) {
  if (m.eM12 != 0.0f || m.eM21 != 0.0f) return GX_GENERAL;
  if (m.eM11 != 1.0f || m.eM22 != 1.0f) return GX_SCALE;
  return (m.eDx != 0.0f || m.eDy != 0.0f) ? GX_OFFSET : GX_IDENTITY;
}

// Rounds to the nearest integer, halves upward; false when v is not a finite LONG.
bool ToLong(double v, LONG& out) {
  const double r = std::floor(v + 0.5);
  if (!std::isfinite(r) || r < -2147483648.0 || r > 2147483647.0) return false;
  out = static_cast<LONG>(r);
  return true;
}

}  // namespace
}  // namespace velq::plat::engine

using namespace velq::plat;
using namespace velq::plat::engine;

namespace velq::plat {

XFORMOBJ* CreateXformObject(const XFORML* pxform) {
  if (!pxform) return Fail<XFORMOBJ*>(nullptr, ERROR_INVALID_PARAMETER);
  auto* xf = new (std::nothrow) EngineXform(*pxform);
  if (!xf) return Fail<XFORMOBJ*>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
  return &xf->hdr.obj;
}

void DeleteXformObject(XFORMOBJ* pxo) {
  if (EngineXform* xf = XformOf(pxo)) {
    xf->hdr.magic = 0;
    delete xf;
  }
}

}  // namespace velq::plat

PLATFORM_API ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pxfo) {
  EngineXform* xf = XformOf(pxo);
  if (!xf || !pxfo) return Fail<ULONG>(DDI_ERROR, ERROR_INVALID_PARAMETER);
  *pxfo = FLOATOBJ_XFORM{xf->m.eM11, xf->m.eM12, xf->m.eM21, xf->m.eM22, xf->m.eDx, xf->m.eDy};
  return Complexity(xf->m);
}

PLATFORM_API BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  EngineXform* xf = XformOf(pxo);
  if (!xf || iMode > XF_LTOFX) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  if (cPoints == 0) return TRUE;
  if (!pvIn || !pvOut) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    const double a = xf->m.eM11, b = xf->m.eM12, c = xf->m.eM21, d = xf->m.eM22;
    const double dx = xf->m.eDx, dy = xf->m.eDy;
    const double det = a * d - b * c;
    if (iMode == XF_INV_LTOL && det == 0.0) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    const double scale = iMode == XF_LTOFX ? 16.0 : 1.0;

    // Every point is mapped before any is written, so the arrays may overlap and a failure
    // leaves the output untouched. POINTL and POINTFIX have the same layout.
    const auto* in = static_cast<const POINTL*>(pvIn);
    std::vector<POINTL> out(cPoints);
    for (ULONG i = 0; i < cPoints; ++i) {
      const double x = in[i].x, y = in[i].y;
      double u, v;
      if (iMode == XF_INV_LTOL) {
        u = (d * (x - dx) - c * (y - dy)) / det;
        v = (a * (y - dy) - b * (x - dx)) / det;
      } else {
        u = a * x + c * y + dx;
        v = b * x + d * y + dy;
      }
      if (!ToLong(u * scale, out[i].x) || !ToLong(v * scale, out[i].y))
        return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    }
    std::copy(out.begin(), out.end(), static_cast<POINTL*>(pvOut));
    return TRUE;
  });
}
