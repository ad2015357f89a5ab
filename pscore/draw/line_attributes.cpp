// The line attributes of a stroke (join, end cap, miter limit, width, dash), the pen's path
// transform, and the conversions of applications' floats into 24.8 numbers.
//
// The dash cache: the cached LINEATTRS holds the dash last written. A cached count with no array
// is not a known dash (an alternate line leaves it so, as does a pool failure), and a line of the
// other kind (geometric against cosmetic) never compares equal, so its dash is always written.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "pscore/draw/draw.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"

namespace velq::pscore {
namespace {

constexpr ULONG kDashUnknown = 0xFFFFFFFFu;  // cstyle of a cached dash that is not known

LONG Saturate(int64_t v) { return static_cast<LONG>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v); }

int64_t Clamp64(int64_t v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v; }

ULONG PsJoin(ULONG join) { return join == JOIN_ROUND ? 1 : join == JOIN_BEVEL ? 2 : 0; }
ULONG PsCap(ULONG cap) { return cap == ENDCAP_ROUND ? 1 : cap == ENDCAP_SQUARE ? 2 : 0; }

void ForgetDash(LINEATTRS& cached) {
  CoreHeapFree(cached.pstyle);
  cached.pstyle = nullptr;
  cached.cstyle = kDashUnknown;
}

bool DashKnown(const LINEATTRS& cached) { return cached.pstyle != nullptr || cached.cstyle == 0; }

bool SameKind(const LINEATTRS& cached, const LINEATTRS& la) {
  return ((cached.fl ^ la.fl) & (LA_GEOMETRIC | LA_ALTERNATE)) == 0;
}

// The dash of the line equals the cached one: count, state and entries (floats or integers).
bool SameDash(const LINEATTRS& cached, const LINEATTRS& la, bool geometric) {
  if (!DashKnown(cached) || !SameKind(cached, la) || cached.cstyle != la.cstyle) return false;
  if (geometric ? cached.elStyleState.e != la.elStyleState.e : cached.elStyleState.l != la.elStyleState.l) return false;
  for (ULONG i = 0; i < la.cstyle; ++i) {
    if (la.pstyle == nullptr || cached.pstyle == nullptr) return false;
    if (geometric ? cached.pstyle[i].e != la.pstyle[i].e : cached.pstyle[i].l != la.pstyle[i].l) return false;
  }
  return true;
}

// A private copy of the line's style array (at least one entry); NULL when the pool has none.
PFLOAT_LONG CopyStyle(const LINEATTRS& la) {
  const size_t n = la.cstyle > 0 ? la.cstyle : 1;
  auto* copy = static_cast<PFLOAT_LONG>(CoreHeapAlloc(n * sizeof(FLOAT_LONG)));
  if (copy == nullptr) return nullptr;
  std::memset(copy, 0, n * sizeof(FLOAT_LONG));
  if (la.pstyle != nullptr && la.cstyle > 0) std::memcpy(copy, la.pstyle, la.cstyle * sizeof(FLOAT_LONG));
  return copy;
}

// Stores the line's dash in the cache; FALSE (no array cached) when the pool has no room.
BOOL CacheDash(LINEATTRS& cached, const LINEATTRS& la) {
  PFLOAT_LONG copy = CopyStyle(la);
  CoreHeapFree(cached.pstyle);
  cached.pstyle = copy;
  cached.cstyle = la.cstyle;
  cached.elStyleState = la.elStyleState;
  return copy != nullptr;
}

void WriteGeometricDash(PDEV* pdev, const LINEATTRS& la) {
  CoreOutput& out = pdev->out;
  if (la.pstyle == nullptr || la.cstyle == 0) {
    WriteString(out, "[]0 sd\n", kModePostScript);
    return;
  }
  WriteString(out, "[", kModePostScript);
  for (ULONG i = 0; i < la.cstyle; ++i) WritePrintf(out, "%f ", FloatToFixed(la.pstyle[i].e));
  WriteString(out, "]", kModePostScript);
  WritePrintf(out, "%f sd\n", FloatToFixed(la.elStyleState.e));
}

void WriteCosmeticDash(PDEV* pdev, const LINEATTRS& la) {
  CoreOutput& out = pdev->out;
  if (la.pstyle == nullptr || la.cstyle == 0) {
    WriteString(out, "[]0 sd\n", kModePostScript);
    return;
  }
  const int64_t factor = int64_t{UnitResolution(pdev) / 25} * 256;
  WriteString(out, "[", kModePostScript);
  for (ULONG i = 0; i < la.cstyle; ++i) WritePrintf(out, "%f ", Saturate(Clamp64(la.pstyle[i].l) * factor));
  WriteString(out, "]", kModePostScript);
  WritePrintf(out, "%f sd\n", Saturate(Clamp64(la.elStyleState.l) * factor));
}

BOOL GeometricAttributes(PDEV* pdev, const LINEATTRS& la) {
  LINEATTRS& cached = pdev->gs.LineAttrs;
  CoreOutput& out = pdev->out;
  // Each of join, cap and miter limit is cached as soon as it is written.
  if (la.iJoin != cached.iJoin) {
    WritePrintf(out, "%d j\n", static_cast<INT>(PsJoin(la.iJoin)));
    cached.iJoin = la.iJoin;
  }
  if (la.iEndCap != cached.iEndCap) {
    WritePrintf(out, "%d setlinecap\n", static_cast<INT>(PsCap(la.iEndCap)));
    cached.iEndCap = la.iEndCap;
  }
  const FLOATL miter = la.eMiterLimit >= 1.0f ? la.eMiterLimit : 1.0f;  // NaN too
  if (miter != cached.eMiterLimit) {
    WritePrintf(out, "%f setmiterlimit\n", FloatToFixed(miter));
    cached.eMiterLimit = miter;
  }
  SetLineWidth(pdev, FloatToFixed(la.elWidth.e));
  if (SameDash(cached, la, true)) return TRUE;
  WriteGeometricDash(pdev, la);
  cached.fl = la.fl;
  cached.elWidth = la.elWidth;
  return CacheDash(cached, la);
}

BOOL CosmeticAttributes(PDEV* pdev, const LINEATTRS& la) {
  LINEATTRS& cached = pdev->gs.LineAttrs;
  SetLineWidth(pdev, Saturate(Clamp64(la.elWidth.l) * 256));
  if ((la.fl & LA_ALTERNATE) != 0) {
    WritePrintf(pdev->out, "[1] %f sd\n", Saturate(Clamp64(la.elStyleState.l) * 256));
    // The dash now in force is none the cache can describe.
    cached.fl = la.fl;
    ForgetDash(cached);
    return TRUE;
  }
  if (SameDash(cached, la, false)) return TRUE;
  WriteCosmeticDash(pdev, la);
  cached.fl = la.fl;
  cached.elWidth = la.elWidth;
  return CacheDash(cached, la);
}

}  // namespace

LONG FloatToFixed(FLOATL value) {
  if (std::isnan(value)) return 0;
  const double v = static_cast<double>(value) * 256.0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<LONG>(v);
}

LONG DeviceToPoints(LONG value, INT resolution) {
  if (resolution < 1) return 0;
  return Saturate(int64_t{value} * 18432 / resolution);
}

BOOL SetLineWidth(PDEV* pdev, LONG width) {
  if (width == pdev->gs.lLineWidth) return TRUE;
  pdev->gs.lLineWidth = width;
  return WritePrintf(pdev->out, "%f sl\n", width) > 0;
}

BOOL SetLineAttributes(PDEV* pdev, const LINEATTRS* la, XFORMOBJ*) {
  if (la == nullptr) return FALSE;
  if ((la->fl & LA_GEOMETRIC) != 0) return GeometricAttributes(pdev, *la);
  return CosmeticAttributes(pdev, *la);
}

void SetPathTransform(PDEV* pdev, const LINEATTRS*, XFORMOBJ* pxo) {
  FLOATOBJ_XFORM m{1, 0, 0, 1, 0, 0};
  ULONG kind = pxo != nullptr ? XFORMOBJ_iGetFloatObjXform(pxo, &m) : GX_IDENTITY;
  if (kind == DDI_ERROR) kind = GX_IDENTITY;
  GraphicsState& g = pdev->gs;
  g.xfPath = XFORML{m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy};
  g.fGState &= ~kGStatePathTransform;
  if (kind == GX_IDENTITY) return;
  CoreOutput& out = pdev->out;
  if (kind == GX_SCALE) {
    WritePrintf(out, "CM %f %f scale\n", FloatToFixed(m.eM11), FloatToFixed(m.eM22));
  } else {
    WritePrintf(out, "CM [%f %f %f %f %f %f] concat\n", FloatToFixed(m.eM11), FloatToFixed(m.eM12),
                FloatToFixed(m.eM21), FloatToFixed(m.eM22), FloatToFixed(m.eDx), FloatToFixed(m.eDy));
  }
  g.fGState |= kGStatePathTransform;
}

void EndPathTransform(PDEV* pdev) {
  if ((pdev->gs.fGState & kGStatePathTransform) == 0) return;
  WriteString(pdev->out, "SM\n", kModePostScript);
  pdev->gs.fGState &= ~kGStatePathTransform;
}

BOOL LineInputIsFinite(const LINEATTRS* la, XFORMOBJ* pxo) {
  if (la == nullptr || (la->fl & LA_GEOMETRIC) == 0) return TRUE;
  if (!std::isfinite(la->elWidth.e) || !std::isfinite(la->elStyleState.e)) return FALSE;
  if (!std::isfinite(la->eMiterLimit) && !std::isnan(la->eMiterLimit)) return FALSE;
  for (ULONG i = 0; la->pstyle != nullptr && i < la->cstyle; ++i) {
    if (!std::isfinite(la->pstyle[i].e)) return FALSE;
  }
  if (pxo != nullptr) {
    FLOATOBJ_XFORM m{};
    if (XFORMOBJ_iGetFloatObjXform(pxo, &m) != DDI_ERROR) {
      for (FLOATL v : {m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy}) {
        if (!std::isfinite(v)) return FALSE;
      }
    }
  }
  return TRUE;
}

}  // namespace velq::pscore
