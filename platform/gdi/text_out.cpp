// ExtTextOutW and TextOutW on printer DCs: the string laid out in the realised font, placed by
// the text alignment (TA_UPDATECP moving the current position), and handed to DrvTextOut with its
// STROBJ, the FONTOBJ, the clip, the underline and strike-out rectangles, the opaque rectangle
// and the brushes of the text and background colours. An opaque rectangle without text is a
// DrvBitBlt PATCOPY of the background colour. On a memory DC the same string object's cached
// glyph bitmaps are drawn into the selected bitmap by the raster core, under the same clip.
#include <algorithm>
#include <cmath>

#include "platform/gdi/internal/call_clip.h"
#include "platform/gdi/internal/dc_call.h"
#include "platform/gdi/internal/draw.h"
#include "platform/gdi/internal/memory_draw.h"
#include "platform/gdi/internal/raster_text.h"
#include "platform/gdi/internal/text_layout.h"

namespace velq::plat::gdi {

namespace {

constexpr UINT kHorizontal = TA_CENTER;  // TA_LEFT 0, TA_RIGHT, TA_CENTER
constexpr UINT kVertical = TA_BASELINE;  // TA_TOP 0, TA_BOTTOM, TA_BASELINE

Vec Add(Vec a, Vec b, double k) { return Vec{a.x + b.x * k, a.y + b.y * k}; }
Vec Map(const Matrix& m, Vec p) { return Vec{p.x * m.m11 + p.y * m.m21 + m.dx, p.x * m.m12 + p.y * m.m22 + m.dy}; }

// The bounds of device points, corners rounded as glyph origins are (right and bottom exclusive,
// at least one pixel); false outside the device range.
bool Bounds(const Vec* pts, size_t n, RECTL* out) {
  double l = pts[0].x, t = pts[0].y, r = l, b = t;
  for (size_t i = 1; i < n; ++i) {
    l = std::min(l, pts[i].x);
    r = std::max(r, pts[i].x);
    t = std::min(t, pts[i].y);
    b = std::max(b, pts[i].y);
  }
  if (!RoundDevice(l, &out->left) || !RoundDevice(t, &out->top) || !RoundDevice(r, &out->right) ||
      !RoundDevice(b, &out->bottom) || out->right >= kMaxDeviceCoord || out->bottom >= kMaxDeviceCoord)
    return false;
  if (out->right == out->left) ++out->right;
  if (out->bottom == out->top) ++out->bottom;
  return true;
}

// The device box of a band along the baseline: from base over the extent, from `from` to `to`
// along the descent direction (layout units).
bool Band(const RealisedFont& rf, Vec base, double extent, double from, double to, RECTL* out) {
  const Vec a = Add(base, rf.v, from), b = Add(base, rf.v, to);
  const Vec pts[4] = {Map(rf.toDevice, a), Map(rf.toDevice, Add(a, rf.u, extent)), Map(rf.toDevice, b),
                      Map(rf.toDevice, Add(b, rf.u, extent))};
  return Bounds(pts, 4, out);
}

RECTL Union(const RECTL& a, const RECTL& b) {
  return RECTL{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}
RECTL Intersect(const RECTL& a, const RECTL& b) {
  return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}
bool Inside(const RECTL& in, const RECTL& out) {
  return in.left >= out.left && in.top >= out.top && in.right <= out.right && in.bottom <= out.bottom;
}

// A solid brush of a colour, kept by the DC's text state while the colour stays.
std::shared_ptr<BrushObject> SolidBrush(DeviceContext& dc, bool fore) {
  if (!dc.text) dc.text = std::make_shared<TextState>();
  const COLORREF color = (fore ? dc.attrs.textColor : dc.attrs.bkColor) & 0x00FFFFFFu;
  std::shared_ptr<BrushObject>& slot = fore ? dc.text->fore : dc.text->back;
  if (!slot || slot->lb.lbColor != color) slot = MakeBrush(LOGBRUSH{BS_SOLID, color, 0});
  return slot;
}

struct ClipHolder {
  CLIPOBJ* pco = nullptr;
  ~ClipHolder() {
    if (pco) DeleteClipObject(pco);
  }
};
struct StringHolder {
  STROBJ* pstro = nullptr;
  ~StringHolder() {
    if (pstro) DeleteStringObject(pstro);
  }
};

// The call's clip cut to the ETO_CLIPPED rectangle: the rectangles of the DC's clip within it.
CLIPOBJ* ClipToRect(const CallClip& clip, const RECTL& rect, const RECTL& bounds) {
  std::vector<RECTL> rects;
  CLIPOBJ* pco = clip.get();
  if (pco->iDComplexity == DC_TRIVIAL) {
    rects.push_back(clip.Visible());
  } else {
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
    struct {
      ULONG c;
      RECTL r[16];
    } batch;
    BOOL more = TRUE;
    while (more) {
      more = CLIPOBJ_bEnum(pco, sizeof batch, reinterpret_cast<ULONG*>(&batch));
      for (ULONG i = 0; i < batch.c && i < 16; ++i) rects.push_back(batch.r[i]);
    }
  }
  std::vector<RECTL> cut;
  for (const RECTL& r : rects) {
    const RECTL c = Intersect(r, rect);
    if (c.left < c.right && c.top < c.bottom) cut.push_back(c);
  }
  if (cut.empty()) cut.push_back(RECTL{rect.left, rect.top, rect.left, rect.top});
  return CreateClipObject(cut.data(), static_cast<ULONG>(cut.size()), &bounds);
}

BOOL OpaqueOnly(DeviceContext& dc, const RECTL& rect) { return BrushBlt(dc, rect, SolidBrush(dc, false), 0xF0u); }

BOOL TextOut(DeviceContext& dc, int x, int y, UINT options, const RECT* lprc, LPCWSTR s, UINT c, const INT* dx) {
  if (c > kMaxTextChars || (c > 0 && !s)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  if (!CanDraw(dc)) return FALSE;
  const DcAttributes& a = dc.attrs;
  const bool opaque = (options & ETO_OPAQUE) && lprc;
  const bool clipped = (options & ETO_CLIPPED) && lprc;
  RECTL rect{};
  if ((opaque || clipped) && !MapRect(DeviceMatrix(a), lprc->left, lprc->top, lprc->right, lprc->bottom, &rect))
    return FALSE;
  if (c == 0) return opaque ? OpaqueOnly(dc, rect) : TRUE;

  RealisedFont* rf = RealiseFont(dc);
  if (!rf) return FALSE;
  TextLayout layout;
  if (!LayoutText(dc, *rf, s, c, (options & ETO_GLYPH_INDEX) != 0, dx, &layout)) return FALSE;

  // The reference point in layout space, and the baseline's start after the alignment.
  const bool updateCp = (a.textAlign & TA_UPDATECP) != 0;
  const POINT refLog = updateCp ? a.current : POINT{x, y};
  const Vec ref = rf->graphicsMode == GM_ADVANCED ? Vec{double(refLog.x), double(refLog.y)}
                                                  : Map(DeviceMatrix(a), Vec{double(refLog.x), double(refLog.y)});
  const UINT h = a.textAlign & kHorizontal, v = a.textAlign & kVertical;
  const double ext = layout.extent;
  const double shift = h == TA_RIGHT ? -ext : h == TA_CENTER ? -ext / 2 : 0;
  const double down = v == TA_BASELINE ? 0 : v == TA_BOTTOM ? -rf->descent : rf->ascent;
  const Vec base = Add(Add(ref, rf->u, shift), rf->v, down);

  if (updateCp) {
    const Vec end = Add(ref, rf->u, h == TA_LEFT ? ext : h == TA_RIGHT ? -ext : 0);
    Vec logical = end;
    if (rf->graphicsMode != GM_ADVANCED) {
      Matrix inv;
      if (!Inverse(DeviceMatrix(a), &inv)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
      logical = Map(inv, end);
    }
    LONG cx, cy;
    if (!RoundDevice(logical.x, &cx) || !RoundDevice(logical.y, &cy)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    dc.attrs.current = POINT{cx, cy};
  }

  // Every glyph left out: what is left is the opaque rectangle.
  if (layout.glyphs.empty()) return opaque ? OpaqueOnly(dc, rect) : TRUE;

  StringDesc desc;
  desc.glyphs = layout.glyphs;
  desc.text = layout.text;
  desc.positions.resize(layout.glyphs.size());
  for (size_t i = 0; i < layout.glyphs.size(); ++i) {
    const Vec p = Map(rf->toDevice, Add(base, rf->u, layout.offsets[i]));
    if (!RoundDevice(p.x, &desc.positions[i].x) || !RoundDevice(p.y, &desc.positions[i].y))
      return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  }
  RECTL box;
  if (!Band(*rf, base, ext, -rf->ascent, rf->descent, &box)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  desc.rclBkGround = box;
  if (!dx && a.charExtra == 0 && a.justifyCount == 0) desc.flAccel |= SO_FLAG_DEFAULT_PLACEMENT;
  const Vec du = Map(rf->toDevice, rf->u), d0 = Map(rf->toDevice, Vec{});
  if (std::fabs(du.y - d0.y) < 1e-9 && du.x > d0.x) desc.flAccel |= SO_HORIZONTAL;
  if (options & ETO_GLYPH_INDEX) desc.flAccel |= SO_GLYPHINDEX_TEXTOUT;

  // Underline and strike-out, ended by an all-zero rectangle.
  std::vector<RECTL> extra;
  const IFIMETRICS& ifi = *rf->ifi;
  auto addBar = [&](double position, double size) {
    const double thickness = size > 0 ? size * rf->ky : rf->upem * rf->ky / 20;
    const double mid = -position * rf->ky, half = thickness / 2;
    RECTL r;
    if (!Band(*rf, base, ext, mid - half, mid + half, &r)) return false;
    extra.push_back(r);
    return true;
  };
  if (rf->lf.lfUnderline && !addBar(ifi.fwdUnderscorePosition, ifi.fwdUnderscoreSize))
    return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  if (rf->lf.lfStrikeOut && !addBar(ifi.fwdStrikeoutPosition, ifi.fwdStrikeoutSize))
    return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);

  RECTL opaqueRect = opaque ? rect : box;
  const bool hasOpaque = opaque || a.bkMode == OPAQUE;
  if (clipped) opaqueRect = Intersect(opaqueRect, rect);

  // What the call can touch: the cell widened by half the em for ink beyond it, the bars, the
  // opaque rectangle.
  const Vec em0 = Map(rf->toDevice, Vec{}), em1 = Map(rf->toDevice, Add(Vec{}, rf->v, rf->upem * rf->ky));
  const double emDev = std::min(std::hypot(em1.x - em0.x, em1.y - em0.y), double(kMaxDeviceCoord));
  const LONG margin = static_cast<LONG>(std::ceil(emDev / 2)) + 1;
  RECTL bounds{std::max(box.left - margin, -kMaxDeviceCoord), std::max(box.top - margin, -kMaxDeviceCoord),
               std::min(box.right + margin, kMaxDeviceCoord), std::min(box.bottom + margin, kMaxDeviceCoord)};
  for (const RECTL& r : extra) bounds = Union(bounds, r);
  if (hasOpaque) bounds = Union(bounds, opaqueRect);
  const RECTL reach = bounds;
  if (clipped) bounds = Intersect(bounds, rect);
  if (bounds.left >= bounds.right || bounds.top >= bounds.bottom) return TRUE;
  if (!extra.empty()) extra.push_back(RECTL{0, 0, 0, 0});

  CallClip clip(dc, bounds);
  if (clip.Empty()) return TRUE;
  if (clip.Failed()) return FALSE;
  CLIPOBJ* pco = clip.get();
  ClipHolder own;
  if (clipped && !Inside(reach, rect)) {
    own.pco = ClipToRect(clip, rect, bounds);
    if (!own.pco) return FALSE;
    pco = own.pco;
  }

  StringHolder str{CreateStringObject(rf->pfo, desc)};
  if (!str.pstro) return FALSE;
  if (dc.memory) {
    Region rgn;
    bool regionClip = false;
    if (!ClipToRegion(pco, &rgn, &regionClip)) return FALSE;
    const raster::Bitmap& bm = MemoryBitmap(dc);
    const raster::PixelColors& colors = bm.colors();
    return RasterTextOut(bm.view(), str.pstro, extra.empty() ? nullptr : extra.data(),
                         hasOpaque ? &opaqueRect : nullptr, regionClip ? &rgn : nullptr,
                         colors.FromColor(a.textColor & 0xFFFFFFu), colors.FromColor(a.bkColor & 0xFFFFFFu),
                         raster::Rop2ToRop3(static_cast<ULONG>(a.rop2)));
  }
  bool failed = false;
  BRUSHOBJ* fore = DdiBrush(dc, SolidBrush(dc, true), &failed);
  if (failed) return FALSE;
  BRUSHOBJ* back = hasOpaque ? DdiBrush(dc, SolidBrush(dc, false), &failed) : nullptr;
  if (failed) return FALSE;
  POINTL org{a.brushOrg.x, a.brushOrg.y};
  SURFOBJ* pso = dc.pdev.pso;
  auto fn = reinterpret_cast<PFN_DrvTextOut>(EngineSurfaceFunction(pso, INDEX_DrvTextOut));
  if (!fn) return TRUE;
  return fn(pso, str.pstro, rf->pfo, pco, extra.empty() ? nullptr : extra.data(), hasOpaque ? &opaqueRect : nullptr,
            fore, back, &org, MixOf(a));
}

}  // namespace

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprc, LPCWSTR lpString, UINT c,
                              const INT* lpDx) {
  return WithDC<BOOL>(hdc, FALSE,
                      [&](DeviceContext& dc) -> BOOL { return TextOut(dc, x, y, options, lprc, lpString, c, lpDx); });
}

PLATFORM_API BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (c < 0) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    return TextOut(dc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
  });
}
