// The font queries of device fonts.
#include "pscore/text/font_queries.h"

#include <cmath>
#include <cstring>

#include "platform/base/errors.h"
#include "platform/base/strings.h"
#include "platform/engine/engine.h"
#include "pscore/pdev/functable.h"
#include "pscore/pdev/pdev.h"
#include "pscore/text/device_font_record.h"
#include "pscore/text/device_fonts.h"

namespace velq::pscore {
namespace {

// Answers GDI's queries about device fonts from the IFIMETRICS, kerning pairs, glyph set and
// widths held for each font. The entry points turn the DHPDEV into a PDEV and the face number into
// a DeviceFont, and stop when either step fails. Measures in font units then pass through the
// realisation's transform, mostly as vector lengths in 28.4, so that rotated text measures the
// same as upright text. GetFontSize stands apart from the queries: it also serves fonts that are
// not device fonts, and it leaves the em in the PDEV's graphics state.
constexpr LONG kMaxExtentsSize = sizeof(FD_DEVICEMETRICS);

// A foreign handle becomes null here, and FontOrFail turns that null into the error, so the entry
// points need no test of their own.
PDEV* CorePdev(DHPDEV dhpdev) { return IsCorePdev(dhpdev) ? PdevOf(dhpdev) : nullptr; }

DeviceFont* FontOrFail(PDEV* pdev, ULONG iFace) {
  DeviceFont* font = pdev != nullptr ? DeviceFontOf(pdev, iFace) : nullptr;
  if (font == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
  return font;
}

// T(v): the font transform of a long vector, in 28.4.
POINTFIX Apply(XFORMOBJ* xo, LONG x, LONG y) {
  POINTL in{x, y};
  POINTFIX out{};
  XFORMOBJ_bApplyXform(xo, XF_LTOFX, 1, &in, &out);
  return out;
}
// The sign of the input is lost here; callers that need it take it from the font box again.
LONG Length(XFORMOBJ* xo, LONG x, LONG y) {
  const POINTFIX p = Apply(xo, x, y);
  return VectorLength(p.x, p.y);
}
// Whole device units, not 28.4 as in Apply; the point is transformed in place.
POINTL ApplyLong(XFORMOBJ* xo, LONG x, LONG y) {
  POINTL p{x, y};
  XFORMOBJ_bApplyXform(xo, XF_LTOL, 1, &p, &p);
  return p;
}
// Rounds 28.4 to a whole pixel, halves upward: 24 gives 32, 23 gives 16 and -24 gives -16. The
// 64-bit argument keeps the addition of 8 from overflowing.
LONG RoundPixel(int64_t v) { return static_cast<LONG>((v + 8) & ~int64_t{0xF}); }

// When the transform cannot be read, xfFont keeps its earlier value.
void StoreFontXform(PDEV* pdev, XFORMOBJ* xo) {
  FLOATOBJ_XFORM f{};
  if (XFORMOBJ_iGetFloatObjXform(xo, &f) == DDI_ERROR) return;
  pdev->gs.xfFont = XFORML{f.eM11, f.eM12, f.eM21, f.eM22, f.eDx, f.eDy};
}

POINTE Unit(POINTFIX v) {
  // The products are formed in double, because the square of a 28.4 coordinate can exceed a LONG.
  const double len = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y);
  if (len == 0) return POINTE{0, 0};
  return POINTE{static_cast<FLOATL>(v.x / len), static_cast<FLOATL>(v.y / len)};
}

LONG GlyphMetrics(const DeviceFont* font, XFORMOBJ* xo, HGLYPH hg, GLYPHDATA* pgd) {
  if (pgd == nullptr) return 0;
  const RECTL& box = font->lpIfi->rclFontBox;
  pgd->hg = hg;
  const LONG top = Length(xo, 0, box.top);
  const LONG bottom = Length(xo, 0, box.bottom);
  pgd->fxInkTop = RoundPixel(box.top < 0 ? -static_cast<int64_t>(top) : top);
  // With box.bottom at -200 and a scaled length of 133, this rounds -133 to -128, which is 8
  // pixels below the baseline.
  pgd->fxInkBottom = RoundPixel(box.bottom < 0 ? -static_cast<int64_t>(bottom) : bottom);
  // Transforming 4096 units instead of one keeps 12 more bits of the scale, which the shifts by 12
  // take out again after the multiplication. If 4096 units measure 2731, a width of 600 gives
  // 1638600 >> 12 = 400, exactly 25 pixels.
  const POINTFIX g = Apply(xo, 4096, 0);
  const int64_t w = GetDeviceFontWidth(font, hg);
  pgd->fxD = RoundPixel((w * VectorLength(g.x, g.y)) >> 12);
  // The ink is taken to fill the whole advance: no left bearing, and a right edge at the advance
  // width.
  pgd->fxAB = pgd->fxD;
  pgd->fxA = 0;
  // The advance vector is 32.32 with its 28.4 value in the high half, so the fraction is cleared.
  pgd->ptqD.x.LowPart = 0;
  pgd->ptqD.y.LowPart = 0;
  pgd->ptqD.x.HighPart = RoundPixel((w * g.x) >> 12);
  pgd->ptqD.y.HighPart = RoundPixel((w * g.y) >> 12);
  return 0;
}

LONG MaxExtents(PDEV* pdev, const DeviceFont* font, XFORMOBJ* xo, PVOID pv, ULONG cjSize) {
  // A null buffer asks for the size only; a buffer that is too small fails before anything is
  // written to it.
  if (pv == nullptr) return kMaxExtentsSize;
  if (cjSize < static_cast<ULONG>(kMaxExtentsSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const IFIMETRICS& ifi = *font->lpIfi;
  const RECTL& box = ifi.rclFontBox;
  const INT res = UnitResolution(pdev);
  const bool fixedPitch = (ifi.jWinPitchAndFamily & 1) != 0;
  const bool dbcsFixed = (ifi.flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0;
  FD_DEVICEMETRICS m{};
  m.flRealizedType = 0;
  m.pteBase = Unit(Apply(xo, 1000, 0));
  m.pteSide = Unit(Apply(xo, 0, -1000));
  // The height of 1000 font units in whole pixels; the next line turns it into points, which
  // choose the external leading.
  const LONG e = Length(xo, 0, -1000) >> 4;
  const LONG p = MulDiv(e, 72, res);
  LONG external;
  // The external leading in points: 2 for bit 0x10, 2 to 4 by size for bit 0x20, otherwise 19.6
  // percent of the size. A value with both bits takes the first branch.
  if ((ifi.jWinPitchAndFamily & 0x10) != 0) {
    external = 2;
  } else if ((ifi.jWinPitchAndFamily & 0x20) != 0) {
    external = p <= 12 ? 2 : (p < 14 ? 3 : 4);
  } else {
    external = MulDiv(p, 196, 1000);
  }
  // The part of the font box taller than 1000 units is internal leading, and it is subtracted from
  // the external leading. At resolution 720 with e = 120, p is 12; a box 1150 high gives 18 pixels
  // internal, and 2 points are 20 pixels, so (20 - 18) * 16 = 32 remains as external leading.
  LONG internal = MulDiv(box.top - box.bottom - 1000, e, 1000);
  if (internal < 0) internal = 0;
  LONG extLeading = (MulDiv(external, res, 72) - internal) * 16;
  if (extLeading < 0) extLeading = 0;
  LONG intLeading = internal * 16;
  if (fixedPitch || dbcsFixed) {
    extLeading = 0;
    intLeading = 0;
  }
  m.lNonLinearExtLeading = extLeading;
  m.lNonLinearIntLeading = intLeading;
  m.cxMax = static_cast<ULONG>(Length(xo, ifi.fwdMaxCharInc, 0));
  // A zero tells GDI that the advance varies from glyph to glyph.
  m.lD = (ifi.flInfo & FM_INFO_CONSTANT_WIDTH) != 0 ? static_cast<LONG>(m.cxMax) : 0;
  m.fxMaxAscender = RoundPixel(Length(xo, 0, box.top));
  int64_t descent = box.bottom < 0 ? -static_cast<int64_t>(box.bottom) : box.bottom;
  if (fixedPitch && !dbcsFixed) {
    // For a negative bottom the first two terms cancel and 1000 - top is left, so ascender and
    // descender together make 1000 units, in keeping with the zero leading above. A top of 800
    // gives 200 whatever the bottom; a top above 1000 gives 0.
    descent = descent + box.bottom - box.top + 1000;
    if (descent < 0) descent = 0;
  }
  m.fxMaxDescender = RoundPixel(Length(xo, 0, static_cast<LONG>(descent)));
  m.ptlUnderline1 = ApplyLong(xo, 0, -ifi.fwdUnderscorePosition);
  m.ptlStrikeOut = ApplyLong(xo, 0, -ifi.fwdStrikeoutPosition);
  m.ptlULThickness = ApplyLong(xo, 0, ifi.fwdUnderscoreSize);
  m.ptlSOThickness = m.ptlULThickness;
  std::memcpy(pv, &m, sizeof m);
  return kMaxExtentsSize;
}

}  // namespace

LONG VectorLength(LONG x, LONG y) {
  // Each square is at most 2^62, so the sum fits 64 unsigned bits.
  const uint64_t sq = static_cast<uint64_t>(static_cast<int64_t>(x) * x) + static_cast<uint64_t>(static_cast<int64_t>(y) * y);
  // A double holds 53 bits, so the root of a large sum can be off by a little; the two loops bring
  // it to the exact integer root. For (1, 1) the root is 1, and the rounding below makes it 2.
  uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(sq)));
  while (r * r > sq) --r;
  while ((r + 1) * (r + 1) <= sq) ++r;
  if (r * r < sq) ++r;  // rounded up
  return static_cast<LONG>(r);
}

LONG GetFontSize(PDEV* pdev, FONTOBJ* pfo, XFORML* xform) {
  if (pdev == nullptr || pfo == nullptr) return -1;
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(pfo);
  if (xo == nullptr) return -1;
  FLOATOBJ_XFORM f{};
  if (XFORMOBJ_iGetFloatObjXform(xo, &f) == DDI_ERROR) return -1;
  if (xform != nullptr) *xform = XFORML{f.eM11, f.eM12, f.eM21, f.eM22, f.eDx, f.eDy};
  SHORT em = 0;
  // Device fonts use a fixed em that depends on whether the font is installed; other fonts bring
  // their own, or 0 without an IFIMETRICS.
  if ((pfo->flFontType & DEVICE_FONTTYPE) != 0) {
    const DeviceFont* font = DeviceFontOf(pdev, pfo->iFace);
    em = font != nullptr && font->fInstalled ? kInstalledFontUnits : kResourceFontUnits;
  } else {
    IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
    em = ifi != nullptr ? ifi->fwdUnitsPerEm : 0;
  }
  pdev->gs.sEmHeight = em;
  const LONG length = Length(xo, 0, em);
  // Times 16 turns 28.4 into 24.8. At resolution 600 a length of 1600, or 100 pixels, gives 25600
  // * 72 / 600 = 3072, which is 12 points.
  return MulDiv(length * 16, 72, UnitResolution(pdev));
}

}  // namespace velq::pscore

using namespace velq::pscore;

IFIMETRICS* pdlQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG_PTR* pid) {
  if (pid != nullptr) *pid = 0;
  DeviceFont* font = FontOrFail(CorePdev(dhpdev), iFace);
  // GDI gets the font's own record, not a copy, so it must stay in place for as long as GDI may
  // read it.
  return font != nullptr ? font->lpIfi : nullptr;
}

PVOID pdlQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  if (pid != nullptr) *pid = 0;
  PDEV* pdev = CorePdev(dhpdev);
  DeviceFont* font = FontOrFail(pdev, iFace);
  if (font == nullptr) return nullptr;
  switch (iMode) {
    case QFT_KERNPAIRS:
      return font->lpKerningPairs;
    case QFT_GLYPHSET: {
      // The lock covers the lookup alone; GDI reads the returned set after its release.
      HSEMAPHORE lock = CoreState().hGlyphSetSemaphore;
      EngAcquireSemaphore(lock);
      FD_GLYPHSET* set = GetGlyphSet(pdev, iFace);
      EngReleaseSemaphore(lock);
      return set;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

LONG pdlQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize) {
  PDEV* pdev = CorePdev(dhpdev);
  DeviceFont* font = FontOrFail(pdev, pfo != nullptr ? pfo->iFace : 0);
  if (font == nullptr) return -1;
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(pfo);
  if (xo == nullptr) return -1;
  // Stored before the mode is looked at, so xfFont changes even when the call then returns -1.
  StoreFontXform(pdev, xo);
  switch (iMode) {
    case QFD_GLYPHANDBITMAP:
      return GlyphMetrics(font, xo, hg, pgd);
    case QFD_MAXEXTENTS:
      return MaxExtents(pdev, font, xo, pv, cjSize);
    default:
      return -1;
  }
}

BOOL pdlQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs) {
  PDEV* pdev = CorePdev(dhpdev);
  DeviceFont* font = FontOrFail(pdev, pfo != nullptr ? pfo->iFace : 0);
  if (font == nullptr) return FALSE;
  if (iMode != QAW_GETWIDTHS && iMode != QAW_GETEASYWIDTHS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // An empty request succeeds before the transform and the pointers are checked.
  if (cGlyphs == 0) return TRUE;
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(pfo);
  if (xo == nullptr || phg == nullptr || pvWidths == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t s = Length(xo, 4096, 0);
  auto* widths = static_cast<USHORT*>(pvWidths);
  for (ULONG i = 0; i < cGlyphs; ++i) {
    // The same scale and rounding as fxD in GlyphMetrics, so both queries report one width for a
    // glyph; change them together. With s = 2731 a width of 620 gives 413, plus 8 is 421, and the
    // mask leaves 416, or 26 pixels.
    const int64_t v = ((s * GetDeviceFontWidth(font, phg[i])) >> 12) + 8;
    // Widths of 4,096 pixels and more do not fit 16 bits of 28.4: they stay at the largest value.
    widths[i] = v > 0xFFFF ? USHORT{0xFFFF} : static_cast<USHORT>(v & 0xFFF0);
  }
  return TRUE;
}
