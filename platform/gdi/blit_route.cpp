// The blit road: a source and a destination rectangle to DrvCopyBits, DrvBitBlt or DrvStretchBlt
// of a printer DC, a stretch with another rop pre-stretched here for DrvBitBlt, and every blit
// onto a memory DC drawn by the raster core.
#include <algorithm>

#include "platform/gdi/internal/blit.h"
#include "platform/gdi/internal/call_clip.h"
#include "platform/gdi/internal/dib.h"
#include "platform/gdi/internal/draw.h"
#include "platform/gdi/internal/hatch.h"
#include "platform/gdi/internal/memory_draw.h"

namespace velq::plat::gdi {

namespace {

// Routes a blit from a source rectangle to the printer driver's hooks or to the raster core.
// DoBlit is the way in: it hands rops without a source to BrushBlt, drops empty rectangles, checks
// the source bounds and builds the clip before it picks PrinterBlit or MemoryBlit, which both rely
// on those checks. MapCorners keeps the order of the corners it maps, and a destination with
// reversed corners stays reversed until a stretch draws it mirrored.
typedef BOOL (*PFN_DrvCopyBits)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
typedef BOOL (*PFN_DrvStretchBlt)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                                  RECTL*, POINTL*, ULONG);

// Releases a translation made for one blit on whichever path leaves the function; it stays empty
// when the translation belongs to the source.
struct XlateHolder {
  XLATEOBJ* pxlo = nullptr;
  ~XlateHolder() {
    if (pxlo) DeleteXlateObject(pxlo);
  }
};

RECTL Ordered(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

// The translation of a source to the device: the DIB's own, the text and background colours for
// a monochrome bitmap, or one from the bitmap's colours (the identity for red-first bitmaps).
XLATEOBJ* SourceXlate(const DeviceContext& dc, const BlitSource& s, XlateHolder* own) {
  // Not stored in the holder, because a DIB's translation belongs to the source and must outlive
  // this call.
  if (s.dib) return s.deviceXlate;
  if (s.view->format == BMF_1BPP)
    own->pxlo = MakeTwoColourXlate(dc.attrs.textColor & 0xFFFFFFu, dc.attrs.bkColor & 0xFFFFFFu);
  else
    own->pxlo = XlateToDevice(*s.colors);
  return own->pxlo;
}

BOOL PrinterBlit(DeviceContext& dc, const RECTL& dst, const BlitSource* src, ULONG rop3, CallClip& clip) {
  SURFOBJ* pso = dc.pdev.pso;
  const RECTL nd = Ordered(dst);
  // Repeats the rop in both bytes, 0xCC becoming 0xCCCC, so foreground and background use the same
  // operation.
  const ULONG rop4 = rop3 * 0x101u;
  POINTL org{dc.attrs.brushOrg.x, dc.attrs.brushOrg.y};
  bool failed = false;
  BRUSHOBJ* pbo = nullptr;
  if (raster::Rop3UsesPattern(rop3)) {
    // A null result has two meanings, and the flag tells them apart: a failure ends the blit with
    // FALSE, a null brush with TRUE.
    pbo = DdiBrush(dc, std::static_pointer_cast<BrushObject>(dc.attrs.brush.shared()), &failed);
    if (failed) return FALSE;
    if (!pbo) return TRUE;  // a null brush paints nothing
  }
  auto bitBlt = reinterpret_cast<PFN_DrvBitBlt>(EngineSurfaceFunction(pso, INDEX_DrvBitBlt));
  XlateHolder own;
  XLATEOBJ* pxlo = SourceXlate(dc, *src, &own);
  if (!pxlo) return FALSE;
  const LONG sw = src->rect.right - src->rect.left, sh = src->rect.bottom - src->rect.top;
  // A mirrored destination counts as stretched even at equal size, because the unstretched hooks
  // are given the ordered rectangle and would lose the mirroring.
  const bool stretched = nd.right - nd.left != sw || nd.bottom - nd.top != sh || dst.left > dst.right ||
                         dst.top > dst.bottom;
  POINTL ptSrc{src->rect.left, src->rect.top};
  if (!stretched) {
    // A surface without DrvCopyBits falls through to DrvBitBlt, which does the same copy with rop4
    // 0xCCCC.
    if (rop3 == 0xCCu) {
      if (auto copy = reinterpret_cast<PFN_DrvCopyBits>(EngineSurfaceFunction(pso, INDEX_DrvCopyBits))) {
        RECTL r = nd;
        return copy(pso, src->pso, clip.get(), pxlo, &r, &ptSrc);
      }
    }
    RECTL r = nd;
    return bitBlt ? bitBlt(pso, src->pso, nullptr, clip.get(), pxlo, &r, &ptSrc, nullptr, pbo, &org, rop4) : TRUE;
  }
  if (rop3 == 0xCCu) {
    auto stretch = reinterpret_cast<PFN_DrvStretchBlt>(EngineSurfaceFunction(pso, INDEX_DrvStretchBlt));
    if (!stretch) return TRUE;
    // The destination goes out unordered here, since its reversed corners are how the driver
    // learns of mirroring.
    RECTL r = dst, rs = src->rect;
    COLORADJUSTMENT ca = dc.attrs.colorAdjust;
    return stretch(pso, src->pso, nullptr, clip.get(), pxlo, &ca, &org, &r, &rs, nullptr,
                   static_cast<ULONG>(dc.attrs.stretchMode));
  }
  // No hook stretches with a rop: the visible part stretched here (mirrored as the destination
  // says) into a red-first bitmap of its size, then blitted.
  const RECTL vis = clip.Visible();
  raster::BitmapDesc d;
  // Sized to the visible part only, so a huge stretch with a small visible area needs little
  // memory.
  d.cx = vis.right - vis.left;
  d.cy = vis.bottom - vis.top;
  d.format = BMF_24BPP;
  d.redFirst = true;
  auto tmp = raster::Bitmap::Create(d);
  if (!tmp) return FALSE;
  raster::BlitArgs args;
  args.src = src->view;
  // The source colours are translated during this stretch. The bitmap then already holds device
  // colours, which is why the final DrvBitBlt gets no translation.
  args.xlate = raster::Translation::FromXlate(pxlo, src->view->format);
  if (!args.xlate.ok()) return Fail<BOOL>(FALSE, ERROR_NOT_ENOUGH_MEMORY);
  // The stretch is a plain copy; the requested rop is applied once, by DrvBitBlt, where the real
  // destination is at hand.
  args.rop4 = 0xCCCC;
  // The whole destination relative to the visible corner. With 0 to 200 wanted and 50 to 100
  // visible it runs from -50 to 150, so the scale stays that of the full blit.
  const RECTL placed{dst.left - vis.left, dst.top - vis.top, dst.right - vis.left, dst.bottom - vis.top};
  if (!raster::StretchBlit(tmp->view(), placed, src->rect, dc.attrs.stretchMode, nullptr, args)) return FALSE;
  RECTL r = vis;
  POINTL zero{0, 0};
  return bitBlt ? bitBlt(pso, tmp->surface(), nullptr, clip.get(), nullptr, &r, &zero, nullptr, pbo, &org, rop4) : TRUE;
}

BOOL MemoryBlit(DeviceContext& dc, const RECTL& dst, const BlitSource* src, ULONG rop3, CallClip& clip) {
  const raster::Bitmap& bm = MemoryBitmap(dc);
  Region rgn;
  bool clipped = false;
  if (!ClipToRegion(clip.get(), &rgn, &clipped)) return FALSE;
  raster::Brush brush;
  raster::BlitArgs args;
  if (raster::Rop3UsesPattern(rop3)) {
    auto b = std::static_pointer_cast<BrushObject>(dc.attrs.brush.shared());
    // A missing or null brush paints nothing and counts as success, as on a printer.
    if (!b || b->lb.lbStyle == BS_NULL) return TRUE;
    if (!MemoryBrush(dc, *b, &brush)) return FALSE;
    // args keeps only the address, so brush has to live until the drawing call at the end.
    args.brush = &brush;
  }
  if (src->dib) {
    // A DIB's table is its colours, also at 1 bit and into a 1-bit bitmap: each colour becomes
    // the bitmap's nearest (the monochrome rules are for bitmap objects).
    const ULONG sf = src->view->format == BMF_1BPP ? BMF_4BPP : src->view->format;
    const ULONG df = bm.format() == BMF_1BPP ? BMF_8BPP : bm.format();
    args.xlate = raster::Translation::ForBitmaps(*src->colors, sf, bm.colors(), df, 0, 0);
  } else {
    // For bitmap objects the text and background colours go along, for translations that involve a
    // 1-bit side.
    args.xlate = raster::Translation::ForBitmaps(*src->colors, src->view->format, bm.colors(), bm.format(),
                                                 dc.attrs.textColor, dc.attrs.bkColor);
  }
  if (!args.xlate.ok()) return Fail<BOOL>(FALSE, ERROR_NOT_ENOUGH_MEMORY);
  args.src = src->view;
  args.rop4 = rop3 * 0x101u;
  // A null region stands for no clipping, so rgn is passed only when ClipToRegion says it matters.
  const Region* pclip = clipped ? &rgn : nullptr;
  const RECTL nd = Ordered(dst);
  const LONG sw = src->rect.right - src->rect.left, sh = src->rect.bottom - src->rect.top;
  const bool stretched = nd.right - nd.left != sw || nd.bottom - nd.top != sh || dst.left > dst.right ||
                         dst.top > dst.bottom;
  if (!stretched) {
    args.ptlSrc = POINTL{src->rect.left, src->rect.top};
    return raster::Blit(bm.view(), nd, pclip, args);
  }
  // Takes dst rather than the ordered nd, so that mirroring is kept.
  return raster::StretchBlit(bm.view(), dst, src->rect, dc.attrs.stretchMode, pclip, args);
}

}  // namespace

// Maps two opposite corners and does not sort them: x = 10 and w = -5 at a scale of 2 give left 20
// and right 10. The 64-bit inputs let x + w be added without overflow for int arguments, and out
// is written only when all four results can be rounded.
bool MapCorners(const DeviceContext& dc, int64_t x, int64_t y, int64_t w, int64_t h, RECTL* out) {
  const Matrix m = DeviceMatrix(dc.attrs);
  const double x0 = static_cast<double>(x), y0 = static_cast<double>(y);
  const double x1 = static_cast<double>(x + w), y1 = static_cast<double>(y + h);
  LONG l, t, r, b;
  if (!RoundDevice(x0 * m.m11 + y0 * m.m21 + m.dx, &l) || !RoundDevice(x0 * m.m12 + y0 * m.m22 + m.dy, &t) ||
      !RoundDevice(x1 * m.m11 + y1 * m.m21 + m.dx, &r) || !RoundDevice(x1 * m.m12 + y1 * m.m22 + m.dy, &b))
    return Fail<bool>(false, ERROR_INVALID_PARAMETER);
  *out = RECTL{l, t, r, b};
  return true;
}

BOOL DoBlit(DeviceContext& dc, const RECTL& dst, const BlitSource* src, ULONG rop3) {
  // Expects the rop3 byte itself, already shifted down from bits 16 to 23 of a raster operation
  // code.
  rop3 &= 0xFFu;
  // Dropped before the source is looked at, so its rectangle is not checked for a rop that does
  // not use it.
  if (!raster::Rop3UsesSource(rop3)) src = nullptr;
  if (!src) return BrushBlt(dc, dst, std::static_pointer_cast<BrushObject>(dc.attrs.brush.shared()), rop3);
  const RECTL nd = Ordered(dst);
  if (nd.left == nd.right || nd.top == nd.bottom) return TRUE;
  // An empty or reversed source draws nothing and succeeds, even if it also lies outside the
  // bitmap, because the bounds are checked afterwards.
  if (src->rect.left >= src->rect.right || src->rect.top >= src->rect.bottom) return TRUE;
  // The source rectangle lies within the source.
  if (src->rect.left < 0 || src->rect.top < 0 || src->rect.right > src->view->cx || src->rect.bottom > src->view->cy)
    return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  // The clip is built over the ordered rectangle, while the blit functions still receive dst with
  // its original corners.
  CallClip clip(dc, nd);
  if (clip.Empty()) return TRUE;
  if (clip.Failed()) return FALSE;
  return dc.memory ? MemoryBlit(dc, dst, src, rop3, clip) : PrinterBlit(dc, dst, src, rop3, clip);
}

}  // namespace velq::plat::gdi
