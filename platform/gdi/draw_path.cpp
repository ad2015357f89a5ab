// The hand-over of the drawing calls to the device: a path stroked and/or filled, or a rectangle
// painted with a brush, with the DC's pen, brush, mix, brush origin and the call's clip.
#include <algorithm>
#include <cmath>

#include "platform/engine/path_geometry.h"
#include "platform/gdi/internal/call_clip.h"
#include "platform/gdi/internal/draw.h"
#include "platform/gdi/internal/stroke_outline.h"

namespace velq::plat::gdi {

namespace {

struct XformHolder {
  XFORMOBJ* pxo;
  ~XformHolder() {
    if (pxo) DeleteXformObject(pxo);
  }
};
struct PathHolder {
  PATHOBJ* ppo = nullptr;
  ~PathHolder() {
    if (ppo) EngDeletePath(ppo);
  }
};

XFORML ToXforml(const Matrix& m) {
  return XFORML{static_cast<FLOATL>(m.m11), static_cast<FLOATL>(m.m12), static_cast<FLOATL>(m.m21),
                static_cast<FLOATL>(m.m22), static_cast<FLOATL>(m.dx),  static_cast<FLOATL>(m.dy)};
}

}  // namespace

// The mix of the DC: the ROP2, and for the background the ROP2 again when it is opaque, R2_NOP
// when it is transparent.
MIX MixOf(const DcAttributes& a) {
  const ULONG back = a.bkMode == OPAQUE ? static_cast<ULONG>(a.rop2) : static_cast<ULONG>(R2_NOP);
  return static_cast<ULONG>(a.rop2) | (back << 8);
}

// The DDI brush of a GDI brush on the DC's PDEV; nullptr for none (a null brush) with the last
// error left alone, or on failure with it set (failed then true).
BRUSHOBJ* DdiBrush(DeviceContext& dc, const std::shared_ptr<BrushObject>& b, bool* failed) {
  *failed = false;
  if (!b || b->lb.lbStyle == BS_NULL) return nullptr;
  bool first = false;
  BRUSHOBJ* pbo = b->Realise(RealisationTarget{dc.pdev.serial, dc.pdev.pso}, dc.attrs.bkColor, &first, dc.attrs.textColor);
  if (first) {
    auto& list = dc.pdev.realised;
    // Brushes come and go through a long job: forget the freed ones now and then.
    if (list.size() % 64 == 63)
      list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
    list.push_back(b);
  }
  *failed = pbo == nullptr;
  return pbo;
}

bool CanDraw(const DeviceContext& dc) {
  if (dc.ic) return Fail<bool>(false, ERROR_INVALID_FUNCTION);
  if (!dc.pdev.pso) return Fail<bool>(false, ERROR_INVALID_HANDLE);
  return true;
}

bool MapToFix(const Matrix& m, const POINT* ppt, size_t c, std::vector<POINTFIX>* out) {
  out->resize(c);
  for (size_t i = 0; i < c; ++i)
    if (!ToFix(m, ppt[i].x, ppt[i].y, &(*out)[i])) return Fail<bool>(false, ERROR_INVALID_PARAMETER);
  return true;
}

bool MapRect(const Matrix& m, LONG left, LONG top, LONG right, LONG bottom, RECTL* out) {
  const double xs[2] = {static_cast<double>(left), static_cast<double>(right)};
  const double ys[2] = {static_cast<double>(top), static_cast<double>(bottom)};
  RECTL r{kMaxDeviceCoord, kMaxDeviceCoord, -kMaxDeviceCoord, -kMaxDeviceCoord};
  for (double x : xs) {
    for (double y : ys) {
      LONG dx, dy;
      if (!RoundDevice(x * m.m11 + y * m.m21 + m.dx, &dx) || !RoundDevice(x * m.m12 + y * m.m22 + m.dy, &dy))
        return Fail<bool>(false, ERROR_INVALID_PARAMETER);
      r.left = std::min(r.left, dx);
      r.right = std::max(r.right, dx);
      r.top = std::min(r.top, dy);
      r.bottom = std::max(r.bottom, dy);
    }
  }
  *out = r;
  return true;
}

BOOL DrawPath(DeviceContext& dc, PATHOBJ* ppo, bool stroke, bool fill) {
  const DcAttributes& a = dc.attrs;
  auto* pen = stroke ? a.pen.as<PenObject>() : nullptr;
  if (pen && (pen->Null() || pen->brush->lb.lbStyle == BS_NULL)) pen = nullptr;
  std::shared_ptr<BrushObject> brush = fill ? std::static_pointer_cast<BrushObject>(a.brush.shared()) : nullptr;
  if (brush && brush->lb.lbStyle == BS_NULL) brush = nullptr;
  if (!pen && !brush) return TRUE;
  if (ppo->cCurves == 0) return TRUE;  // no line and no curve: nothing to draw
  if (dc.memory) return MemoryDrawPath(dc, ppo, pen, brush);

  SURFOBJ* pso = dc.pdev.pso;
  const FLONG caps = dc.pdev.devinfo.flGraphicsCaps;
  const Matrix m = DeviceMatrix(a);

  // Beziers only for a device that takes them.
  PathHolder flat;
  if ((ppo->fl & PO_BEZIERS) && !(caps & GCAPS_BEZIERS)) {
    FlatPath fp;
    if (!FlattenPath(ppo, &fp) || !(flat.ppo = CreatePathFromFigures(fp))) return FALSE;
    ppo = flat.ppo;
  }

  // The call's extent: the path's bounds and the pen's reach beyond them.
  LINEATTRS la{};
  double devWidth = 0, reach = 0;
  if (pen) {
    la = pen->la;
    la.eMiterLimit = a.miterLimit;
    if (pen->Geometric()) {
      devWidth = pen->width * LengthScale(m);
      reach = devWidth / 2;
      if (la.iJoin == JOIN_MITER) reach *= std::max(1.0f, a.miterLimit);
      if (la.iEndCap == ENDCAP_SQUARE) reach *= 1.4143;
    }
  }
  RECTFX b;
  PATHOBJ_vGetBounds(ppo, &b);
  // Kept within the device range, however wide the pen.
  auto edge = [](double v) {
    return static_cast<LONG>(
        std::clamp(v, -static_cast<double>(kMaxDeviceCoord), static_cast<double>(kMaxDeviceCoord)));
  };
  RECTL bounds{edge(std::floor(b.xLeft / 16.0 - reach)), edge(std::floor(b.yTop / 16.0 - reach)),
               edge(std::ceil(b.xRight / 16.0 + reach) + 1), edge(std::ceil(b.yBottom / 16.0 + reach) + 1)};
  CallClip clip(dc, bounds);
  if (clip.Empty()) return TRUE;  // nothing of it is visible
  if (clip.Failed()) return FALSE;

  bool failed = false;
  BRUSHOBJ* pboPen = pen ? DdiBrush(dc, pen->brush, &failed) : nullptr;
  if (failed) return FALSE;
  BRUSHOBJ* pboFill = brush ? DdiBrush(dc, brush, &failed) : nullptr;
  if (failed) return FALSE;
  const XFORML xf = ToXforml(m);
  XformHolder xform{CreateXformObject(&xf)};
  if (!xform.pxo) return FALSE;

  POINTL org{a.brushOrg.x, a.brushOrg.y};
  const MIX mix = MixOf(a);
  const FLONG fillMode = a.polyFillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  const bool widen = pen && pen->Geometric() && devWidth > 1 && !(caps & GCAPS_GEOMETRICWIDE);

  auto fillPath = [&](PATHOBJ* path, BRUSHOBJ* pbo, FLONG options) -> BOOL {
    auto fn = reinterpret_cast<PFN_DrvFillPath>(EngineSurfaceFunction(pso, INDEX_DrvFillPath));
    return fn ? fn(pso, path, clip.get(), pbo, &org, mix, options) : TRUE;
  };
  // The stroke's outline, filled with the pen's brush: for a device without wide lines, and for a
  // stroke the device refuses.
  auto fillStroke = [&]() -> BOOL {
    FlatPath outline;
    PathHolder widened;
    if (!StrokeOutline(ppo, *pen, la, m, dc.pdev.gdi, &outline) ||
        !(widened.ppo = CreatePathFromFigures(outline)))
      return FALSE;
    return fillPath(widened.ppo, pboPen, FP_WINDINGMODE);
  };

  if (pen && brush && !widen) {
    auto fn = reinterpret_cast<PFN_DrvStrokeAndFillPath>(EngineSurfaceFunction(pso, INDEX_DrvStrokeAndFillPath));
    if (!fn || fn(pso, ppo, clip.get(), xform.pxo, pboPen, &la, pboFill, &org, mix, fillMode)) return TRUE;
    // Refused: the fill, then the stroke as an outline.
    return fillPath(ppo, pboFill, fillMode) && fillStroke();
  }
  if (brush && !fillPath(ppo, pboFill, fillMode)) return FALSE;
  if (!pen) return TRUE;
  if (!widen) {
    auto fn = reinterpret_cast<PFN_DrvStrokePath>(EngineSurfaceFunction(pso, INDEX_DrvStrokePath));
    if (!fn || fn(pso, ppo, clip.get(), xform.pxo, pboPen, &org, &la, mix)) return TRUE;
  }
  return fillStroke();
}

BOOL BrushBlt(DeviceContext& dc, RECTL rcl, const std::shared_ptr<BrushObject>& brush, ULONG rop3) {
  rop3 &= 0xFFu;
  const bool usesPattern = ((rop3 >> 4) & 0x0Fu) != (rop3 & 0x0Fu);
  if (rcl.left > rcl.right) std::swap(rcl.left, rcl.right);
  if (rcl.top > rcl.bottom) std::swap(rcl.top, rcl.bottom);
  if (dc.memory) return MemoryBrushBlt(dc, rcl, brush, rop3);
  SURFOBJ* pso = dc.pdev.pso;
  CallClip clip(dc, rcl);
  if (clip.Empty()) return TRUE;
  if (clip.Failed()) return FALSE;
  rcl = clip.Visible();
  bool failed = false;
  BRUSHOBJ* pbo = usesPattern ? DdiBrush(dc, brush, &failed) : nullptr;
  if (failed) return FALSE;
  if (usesPattern && !pbo) return TRUE;  // a null brush paints nothing
  POINTL org{dc.attrs.brushOrg.x, dc.attrs.brushOrg.y};
  auto fn = reinterpret_cast<PFN_DrvBitBlt>(EngineSurfaceFunction(pso, INDEX_DrvBitBlt));
  return fn ? fn(pso, nullptr, nullptr, clip.get(), nullptr, &rcl, nullptr, nullptr, pbo, &org, rop3 * 0x101u) : TRUE;
}

}  // namespace velq::plat::gdi
