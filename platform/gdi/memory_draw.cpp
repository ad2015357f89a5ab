// Drawing on memory DCs: the drawing calls' paths and brush rectangles painted by the raster core
// into the selected bitmap, under the call's clip, with the pen's style and the brush's pattern.
#include <algorithm>
#include <cmath>

#include "platform/engine/path_geometry.h"
#include "platform/gdi/internal/bitmap_object.h"
#include "platform/gdi/internal/call_clip.h"
#include "platform/gdi/internal/draw.h"
#include "platform/gdi/internal/memory_draw.h"

namespace velq::plat::gdi {

namespace {

// Paints brush rectangles and paths straight into the bitmap selected in a memory DC. Both drawing
// functions take the same route: a bounding rectangle makes a CallClip, ClipToRegion turns its
// clip into a Region, MemoryBrush expresses the GDI brush in the bitmap's own colours, and the
// raster core draws. MemoryDrawPath flattens the path once and uses the same figures for the fill
// and then the stroke, so the outline lands on top of the interior. An empty clip counts as
// success.
struct PathHolder {
  PATHOBJ* ppo = nullptr;
  ~PathHolder() {
    if (ppo) EngDeletePath(ppo);
  }
};

}  // namespace

const raster::Bitmap& MemoryBitmap(const DeviceContext& dc) { return *dc.bitmap.as<BitmapObject>()->bm; }

// A trivial clip leaves out untouched and clipped false, which the callers turn into a null region
// pointer. A false return means failure, not an empty clip.
bool ClipToRegion(CLIPOBJ* pco, Region* out, bool* clipped) {
  *clipped = false;
  if (!pco || pco->iDComplexity == DC_TRIVIAL) return true;
  *clipped = true;
  if (pco->iDComplexity == DC_RECT) return out->SetRect(pco->rclBounds) != 0;
  std::vector<RECTL> rects;
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 0);
  struct {
    ULONG c;
    RECTL arcl[32];
  } buf;
  BOOL more = TRUE;
  while (more) {
    // Zeroed before each batch, so a call that writes nothing adds nothing. The min below keeps
    // the copy within the 32 rectangles of arcl.
    buf.c = 0;
    more = CLIPOBJ_bEnum(pco, sizeof buf, reinterpret_cast<ULONG*>(&buf));
    rects.insert(rects.end(), buf.arcl, buf.arcl + std::min<ULONG>(buf.c, 32));
  }
  return out->SetRects(rects.data(), rects.size()) != 0;
}

bool MemoryBrush(const DeviceContext& dc, const BrushObject& b, raster::Brush* out) {
  const raster::Bitmap& bm = MemoryBitmap(dc);
  const raster::PixelColors& c = bm.colors();
  const LONG ox = dc.attrs.brushOrg.x, oy = dc.attrs.brushOrg.y;
  switch (b.lb.lbStyle) {
    case BS_SOLID:
      *out = raster::Brush::Solid(c.FromColor(b.lb.lbColor & 0xFFFFFFu));
      return true;
    case BS_HATCHED:
      return raster::Brush::Hatch(static_cast<ULONG>(b.lb.lbHatch), c.FromColor(b.lb.lbColor & 0xFFFFFFu),
                                  c.FromColor(dc.attrs.bkColor & 0xFFFFFFu), ox, oy, out) != FALSE;
    case BS_PATTERN: {
      if (!b.pattern) return Fail<bool>(false, ERROR_INVALID_PARAMETER);
      const raster::Bitmap& p = *b.pattern;
      const raster::Translation xl = raster::Translation::ForBitmaps(p.colors(), p.format(), c, bm.format(),
                                                                     dc.attrs.textColor, dc.attrs.bkColor);
      const LONG cx = p.width(), cy = p.height();
      // The remainder keeps the sign of the origin: with cx 8, an origin of 19 becomes 3 and -3
      // stays -3.
      return raster::Brush::FromPattern(const_cast<raster::Bitmap&>(p).surface(), xl, ox % cx, oy % cy, out) != FALSE;
    }
    // BS_NULL ends up here and fails, so a null brush has to be dealt with before the call, as
    // MemoryBrushBlt does.
    default:
      return Fail<bool>(false, ERROR_INVALID_PARAMETER);
  }
}

BOOL MemoryBrushBlt(DeviceContext& dc, const RECTL& rcl, const std::shared_ptr<BrushObject>& brush, ULONG rop3) {
  rop3 &= 0xFFu;
  CallClip clip(dc, rcl);
  if (clip.Empty()) return TRUE;
  if (clip.Failed()) return FALSE;
  Region rgn;
  bool clipped = false;
  if (!ClipToRegion(clip.get(), &rgn, &clipped)) return FALSE;
  raster::Brush b;
  // A rop that ignores the pattern never looks at the brush, so it works without one.
  if (raster::Rop3UsesPattern(rop3)) {
    if (!brush || brush->lb.lbStyle == BS_NULL) return TRUE;  // a null brush paints nothing
    if (!MemoryBrush(dc, *brush, &b)) return FALSE;
  }
  return raster::FillRect(MemoryBitmap(dc).view(), clip.Visible(), clipped ? &rgn : nullptr, b, rop3);
}

BOOL MemoryDrawPath(DeviceContext& dc, PATHOBJ* ppo, const PenObject* pen, const std::shared_ptr<BrushObject>& brush) {
  const DcAttributes& a = dc.attrs;
  const Matrix m = DeviceMatrix(a);
  const raster::PixelView& view = MemoryBitmap(dc).view();
  const ULONG rop3 = raster::Rop2ToRop3(static_cast<ULONG>(a.rop2));

  FlatPath flat;
  if (!FlattenPath(ppo, &flat)) return FALSE;
  PathHolder lines;
  if (!(lines.ppo = CreatePathFromFigures(flat))) return FALSE;

  double devWidth = 0, reach = 0;
  const bool geometric = pen && pen->Geometric();
  if (geometric) {
    devWidth = pen->width * LengthScale(m);
    // Widens the bounds for joins and caps that stick out past the path's points. A 10-pixel pen
    // with miter limit 10 reaches 5 * 10 * 1.4143, about 70.7 pixels, on each side.
    reach = devWidth / 2 * std::max(1.0f, a.miterLimit) * 1.4143;
  }
  RECTFX b;
  PATHOBJ_vGetBounds(lines.ppo, &b);
  // The path is in 28.4 units, so it is divided by 16 and rounded outwards. The extra 1 is there
  // because right and bottom are exclusive: a vertical line at x = 32 gives 2 to 3, one column
  // instead of none.
  const RECTL bounds{static_cast<LONG>(std::floor(b.xLeft / 16.0 - reach)),
                     static_cast<LONG>(std::floor(b.yTop / 16.0 - reach)),
                     static_cast<LONG>(std::ceil(b.xRight / 16.0 + reach)) + 1,
                     static_cast<LONG>(std::ceil(b.yBottom / 16.0 + reach)) + 1};
  CallClip clip(dc, bounds);
  if (clip.Empty()) return TRUE;
  if (clip.Failed()) return FALSE;
  Region rgn;
  bool clipped = false;
  if (!ClipToRegion(clip.get(), &rgn, &clipped)) return FALSE;
  const Region* pclip = clipped ? &rgn : nullptr;

  if (brush) {
    raster::Brush fill;
    if (!MemoryBrush(dc, *brush, &fill)) return FALSE;
    const int mode = a.polyFillMode == WINDING ? WINDING : ALTERNATE;
    if (!raster::FillPath(view, lines.ppo, mode, pclip, fill, rop3)) return FALSE;
  }
  if (!pen) return TRUE;
  raster::Brush ink;
  if (!MemoryBrush(dc, *pen->brush, &ink)) return FALSE;

  if (geometric && devWidth > 1) {
    // A copy, because the pen's own attributes are in logical units and must stay so. The dashes
    // are scaled like the width, and the local vector outlives the StrokePath call that reads it.
    LINEATTRS dla = pen->la;
    dla.eMiterLimit = a.miterLimit;
    std::vector<FLOAT_LONG> dashes(pen->dashes);
    const double scale = LengthScale(m);
    for (FLOAT_LONG& d : dashes) d.e = static_cast<FLOATL>(d.e * scale);
    dla.elWidth.e = static_cast<FLOATL>(devWidth);
    dla.pstyle = dashes.empty() ? nullptr : dashes.data();
    dla.cstyle = static_cast<ULONG>(dashes.size());
    return raster::StrokePath(view, lines.ppo, &dla, pclip, ink, rop3);
  }

  // One pixel wide: cosmetic lines through the figures, the style running on along each figure.
  std::vector<ULONG> entries;
  // The dashes of a geometric pen are stored as floats, so reading them as integers would give
  // nonsense. A geometric pen this thin is drawn without them.
  if (!geometric)
    for (const FLOAT_LONG& d : pen->dashes) entries.push_back(static_cast<ULONG>(d.l));
  raster::LineStyle style;
  style.entries = entries.data();
  style.count = static_cast<ULONG>(entries.size());
  style.alternate = (pen->la.fl & LA_ALTERNATE) != 0;
  style.startGap = (pen->la.fl & LA_STARTGAP) != 0;
  const bool styled = !entries.empty() || style.alternate;
  const ULONG pixel = ink.pixel;
  // Rounds 28.4 to the nearest pixel, halves upwards: 24 gives 2 and -8 gives 0. floor matters
  // below zero, where -25 gives -2 but truncation would give -1.
  auto round = [](FIX v) { return static_cast<LONG>(std::floor((v + 8) / 16.0)); };
  for (const FlatFigure& f : flat.figures) {
    if (f.count < 2) continue;
    style.position = 0;
    // A closed figure takes one more segment back to its start: with 4 points, i = 4 joins point 3
    // to point 4 % 4 = 0.
    const size_t n = f.closed ? f.count + 1 : f.count;
    for (size_t i = 1; i < n; ++i) {
      const POINTFIX& p0 = flat.points[f.first + i - 1];
      const POINTFIX& p1 = flat.points[f.first + (i % f.count)];
      if (!raster::CosmeticLine(view, round(p0.x), round(p0.y), round(p1.x), round(p1.y), pclip, pixel,
                                static_cast<ULONG>(a.rop2), styled ? &style : nullptr))
        return FALSE;
    }
  }
  return TRUE;
}

}  // namespace velq::plat::gdi
