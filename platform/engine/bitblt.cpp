// EngBitBlt: the engine's bit-block transfer. Bitmap targets are drawn by the raster core; device
// targets are composed in a white red-first 24-bit bitmap and handed to the device's DrvCopyBits.
#include <algorithm>
#include <vector>

#include "platform/engine/internal/brush_desc.h"
#include "platform/engine/internal/engine_state.h"
#include "platform/engine/objects.h"
#include "platform/raster/raster.h"

namespace velq::plat::engine {
namespace {

using raster::BlitArgs;
using raster::Brush;
using raster::PixelView;
using raster::Translation;

// Carries out a raster operation by checking the call once and then drawing along one of two
// routes. The rop decides which of source, mask and brush are needed, and the ones it ignores may
// be missing. Both routes fill the same argument block, which points at local views that must live
// until the blit returns. A bitmap target is drawn in its own coordinates, while a device target
// first has its clip, source and mask shifted to the visible rectangle.
typedef BOOL (*PFN_DrvCopyBits)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);

// The clip as a region; false for a call that clips nothing (no clip, or a trivial one).
bool ClipRegion(CLIPOBJ* pco, Region* out, bool* ok) {
  *ok = true;
  if (!pco || pco->iDComplexity == DC_TRIVIAL) return false;
  if (pco->iDComplexity == DC_RECT) {
    *ok = out->SetRect(pco->rclBounds) != 0;
    return true;
  }
  std::vector<RECTL> rects;
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 0);
  // Laid out like ENUMRECTS with room for 32 rectangles, so a clip of 70 arrives in batches of 32,
  // 32 and 6.
  struct {
    ULONG c;
    RECTL arcl[32];
  } buf;
  BOOL more = TRUE;
  while (more) {
    buf.c = 0;  // a clip the engine did not make enumerates nothing
    more = CLIPOBJ_bEnum(pco, sizeof buf, reinterpret_cast<ULONG*>(&buf));
    rects.insert(rects.end(), buf.arcl, buf.arcl + std::min<ULONG>(buf.c, 32));
  }
  *ok = out->SetRects(rects.data(), rects.size()) != 0;
  return true;
}

// The brush of the call in target pixels.
bool MakeBrush(BRUSHOBJ* pbo, const POINTL* pptlBrush, int64_t dx, int64_t dy, Brush* out) {
  if (!pbo) return false;
  const int64_t ox = (pptlBrush ? pptlBrush->x : 0) + dx, oy = (pptlBrush ? pptlBrush->y : 0) + dy;
  if (pbo->iSolidColor != 0xFFFFFFFFu) {
    *out = Brush::Solid(pbo->iSolidColor);
    return true;
  }
  const EngineBrushDesc* desc = BrushDescription(pbo);
  if (!desc) return false;
  SURFOBJ* pattern = desc->psoPattern;
  // Styles 0 to 5 get a hatch surface, but only if the description has no pattern of its own; a
  // style of 6 or more without a pattern fails below.
  if (desc->iHatch < HS_DDI_MAX && !pattern) pattern = raster::HatchSurface(desc->iHatch);
  if (!pattern) return false;
  const Translation xl = Translation::FromXlate(desc->pxlo, pattern->iBitmapFormat);
  // The origin kept small: only its remainder by the pattern's size matters.
  const int64_t cx = std::max<LONG>(pattern->sizlBitmap.cx, 1), cy = std::max<LONG>(pattern->sizlBitmap.cy, 1);
  // With a pattern 8 pixels wide, an origin of 19 becomes 3, and -3 stays -3 since the remainder
  // keeps its sign.
  return Brush::FromPattern(pattern, xl, static_cast<LONG>(ox % cx), static_cast<LONG>(oy % cy), out) != FALSE;
}

// Callers add LONG coordinates in 64 bits and cut the sum to plus or minus 2^30 here, so the
// narrowing cannot wrap.
LONG ClampPoint(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30)); }

}  // namespace
}  // namespace velq::plat::engine

using namespace velq::plat;
using namespace velq::plat::engine;

PLATFORM_API BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                            ROP4 rop4) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!psoTrg || !prclTrg) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    const ULONG fore = rop4 & 0xFFu, back = (rop4 >> 8) & 0xFFu;
    // Equal halves give the same result for either mask bit, so 0xCCCC needs no mask while 0xAACC
    // does.
    const bool usesMask = fore != back;
    const bool usesSource = raster::Rop3UsesSource(fore) || (usesMask && raster::Rop3UsesSource(back));
    const bool usesPattern = raster::Rop3UsesPattern(fore) || (usesMask && raster::Rop3UsesPattern(back));
    const RECTL trg = *prclTrg;
    // An empty or inverted target succeeds before the source and mask are looked at.
    if (trg.left >= trg.right || trg.top >= trg.bottom) return TRUE;

    PixelView src, mask;
    if (usesSource && (!pptlSrc || !PixelView::From(psoSrc, &src))) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    if (usesMask && (!PixelView::From(psoMask, &mask) || mask.format != BMF_1BPP))
      return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    Region clip;
    bool clipOk = true;
    const bool clipped = ClipRegion(pco, &clip, &clipOk);
    if (!clipOk) return FALSE;

    BlitArgs args;
    args.rop4 = rop4 & 0xFFFFu;
    if (usesSource) {
      args.src = &src;
      args.xlate = Translation::FromXlate(pxlo, src.format);
      if (!args.xlate.ok()) return Fail<BOOL>(FALSE, ERROR_NOT_ENOUGH_MEMORY);
    }
    if (usesMask) args.mask = &mask;
    const POINTL ptlSrc = pptlSrc ? *pptlSrc : POINTL{0, 0};
    const POINTL ptlMask = pptlMask ? *pptlMask : POINTL{0, 0};

    if (psoTrg->iType == STYPE_BITMAP) {
      PixelView dst;
      if (!PixelView::From(psoTrg, &dst)) return FALSE;
      Brush brush;
      if (usesPattern) {
        if (!MakeBrush(pbo, pptlBrush, 0, 0, &brush)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
        args.brush = &brush;
      }
      args.ptlSrc = ptlSrc;
      args.ptlMask = ptlMask;
      return raster::Blit(dst, trg, clipped ? &clip : nullptr, args);
    }

    // A device surface: composed over white in a bitmap of the visible part of the target.
    auto copyBits = reinterpret_cast<PFN_DrvCopyBits>(EngineSurfaceFunction(psoTrg, INDEX_DrvCopyBits));
    if (!copyBits) return Fail<BOOL>(FALSE, ERROR_NOT_SUPPORTED);
    RECTL vis{std::max<LONG>(trg.left, 0), std::max<LONG>(trg.top, 0), std::min<LONG>(trg.right, psoTrg->sizlBitmap.cx),
              std::min<LONG>(trg.bottom, psoTrg->sizlBitmap.cy)};
    if (clipped) {
      const RECTL b = clip.Bounds();
      vis = RECTL{std::max(vis.left, b.left), std::max(vis.top, b.top), std::min(vis.right, b.right),
                  std::min(vis.bottom, b.bottom)};
    }
    if (vis.left >= vis.right || vis.top >= vis.bottom) return TRUE;
    raster::BitmapDesc desc;
    desc.cx = vis.right - vis.left;
    desc.cy = vis.bottom - vis.top;
    desc.format = BMF_24BPP;
    desc.redFirst = true;
    auto temp = raster::Bitmap::Create(desc);
    if (!temp) return FALSE;
    // Rop 0xF0 copies the brush. The device's own pixels are not read back, so a rop that uses the
    // destination sees white: 0x88, source AND destination, yields the plain source.
    if (!raster::FillRect(temp->view(), RECTL{0, 0, desc.cx, desc.cy}, nullptr, Brush::Solid(0xFFFFFFu), 0xF0))
      return FALSE;
    Brush brush;
    if (usesPattern) {
      if (!MakeBrush(pbo, pptlBrush, vis.left, vis.top, &brush)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
      args.brush = &brush;
    }
    // The clip may move only after its bounds have narrowed vis, which is in device coordinates;
    // from here it matches the bitmap.
    if (clipped && !clip.Offset(-vis.left, -vis.top)) return FALSE;
    // Skips the part of the source that was cut off: a target starting at -10 with vis.left 0 and
    // a source x of 5 reads from 15.
    args.ptlSrc = POINTL{ClampPoint(int64_t{ptlSrc.x} + vis.left - trg.left), ClampPoint(int64_t{ptlSrc.y} + vis.top - trg.top)};
    args.ptlMask =
        POINTL{ClampPoint(int64_t{ptlMask.x} + vis.left - trg.left), ClampPoint(int64_t{ptlMask.y} + vis.top - trg.top)};
    if (!raster::Blit(temp->view(), RECTL{0, 0, desc.cx, desc.cy}, clipped ? &clip : nullptr, args)) return FALSE;

    HPALETTE pal = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    if (!pal) return FALSE;
    XLATEOBJ* identity = CreateXlateObject(pal, pal);
    if (!identity) {
      EngDeletePalette(pal);
      return FALSE;
    }
    POINTL origin{0, 0};
    // The driver gets the unshifted clip because vis is in device coordinates. Pixels outside that
    // clip are still white in the bitmap, so the driver has to honour it or they would overwrite
    // the surface.
    const BOOL result = Guarded<BOOL>(FALSE, [&] { return copyBits(psoTrg, temp->surface(), pco, identity, &vis, &origin); });
    DeleteXlateObject(identity);
    EngDeletePalette(pal);
    return result;
  });
}
