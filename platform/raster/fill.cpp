// Fills: regions, rectangles, polygons and paths painted with a brush through a rop3, always
// within the surface and the clip.
#include "platform/engine/path_geometry.h"
#include "platform/raster/internal/raster_internal.h"

namespace velq::plat::raster {

// Each fill narrows its shape to a region inside the surface and the clip, then paints that region
// span by span. FillRegion and FillRect check the view, build the area with DrawArea and hand it
// to PaintRegion; polygons, paths and strokes are first scan converted into a region and then go
// through FillRegion. DrawArea has to come before PaintRegion, because the pixel reads and writes
// there have no bounds check of their own.
bool DrawArea(const PixelView& dst, const RECTL& rect, const Region* clip, Region* out) {
  const RECTL r = IntersectRect(rect, SurfaceRect(dst));
  if (!out->SetRect(r)) return false;
  return !clip || out->Combine(*out, *clip, RGN_AND) != 0;
}

// Overwrites out with the surface and clip before it reads area, so out must not be the same
// object as area or clip.
bool DrawArea(const PixelView& dst, const Region& area, const Region* clip, Region* out) {
  if (!DrawArea(dst, SurfaceRect(dst), clip, out)) return false;
  return out->Combine(*out, area, RGN_AND) != 0;
}

void PaintRegion(const PixelView& dst, const Region& area, const Brush& brush, ULONG rop3) {
  // The destination is read back only when the rop3 depends on it; a plain pattern copy such as
  // 0xF0 skips a Get per pixel.
  const bool usesDest = Rop3UsesDest(rop3);
  ForEachSpan(area, [&](LONG y, LONG left, LONG right) {
    for (LONG x = left; x < right; ++x) {
      const ULONG p = brush.At(x, y);
      const ULONG d = usesDest ? dst.Get(x, y) : 0;
      // Fills have no source, so S is passed as 0 and a rop3 that refers to S sees zero bits.
      dst.Set(x, y, ApplyRop3(rop3, p, 0, d));
    }
  });
}

BOOL FillRegion(const PixelView& dst, const Region& area, const Region* clip, const Brush& brush, ULONG rop3) noexcept {
  if (!ValidView(dst)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Region a;
    if (!DrawArea(dst, area, clip, &a)) return FALSE;
    PaintRegion(dst, a, brush, rop3);
    return TRUE;
  });
}

BOOL FillRect(const PixelView& dst, const RECTL& rect, const Region* clip, const Brush& brush, ULONG rop3) noexcept {
  if (!ValidView(dst)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Region a;
    if (!DrawArea(dst, rect, clip, &a)) return FALSE;
    PaintRegion(dst, a, brush, rop3);
    return TRUE;
  });
}

namespace {

// The bounds a scan needs: the surface within the clip's bounds.
RECTL ScanBounds(const PixelView& dst, const Region* clip) {
  RECTL r = SurfaceRect(dst);
  // Only the clip's bounding box, which limits the scan conversion work; the clip's exact shape is
  // applied later, in FillRegion.
  if (clip) r = IntersectRect(r, clip->Bounds());
  return r;
}

}  // namespace

BOOL FillPolygons(const PixelView& dst, const POINTFIX* ppt, const ULONG* pcpt, ULONG cPolys, int iFillMode,
                  const Region* clip, const Brush& brush, ULONG rop3) noexcept {
  if (!ValidView(dst)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Region shape;
    if (!ScanPolygons(&shape, ppt, pcpt, cPolys, iFillMode, ScanBounds(dst, clip))) return FALSE;
    return FillRegion(dst, shape, clip, brush, rop3);
  });
}

BOOL FillPath(const PixelView& dst, PATHOBJ* ppo, int iFillMode, const Region* clip, const Brush& brush,
              ULONG rop3) noexcept {
  if (!ValidView(dst)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Region shape;
    if (!ScanPath(&shape, ppo, iFillMode, ScanBounds(dst, clip))) return FALSE;
    return FillRegion(dst, shape, clip, brush, rop3);
  });
}

BOOL StrokePath(const PixelView& dst, PATHOBJ* ppo, const LINEATTRS* pla, const Region* clip, const Brush& brush,
                ULONG rop3) noexcept {
  if (!ValidView(dst) || !ppo || !pla) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    FlatPath wide;
    if (!WidenPath(ppo, pla, &wide)) return FALSE;
    Region shape;
    // WINDING keeps pixels where parts of the widened outline overlap with the same direction;
    // ALTERNATE would punch holes there.
    if (!ScanFlatPath(&shape, wide, WINDING, ScanBounds(dst, clip))) return FALSE;
    return FillRegion(dst, shape, clip, brush, rop3);
  });
}

}  // namespace velq::plat::raster
