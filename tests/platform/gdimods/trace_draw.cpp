// The drawing entries of the recording graphics DLL: one canonical line per call, with points in
// 28.4 (as units and sixteenths), the clip's complexity, bounds, rectangles and path, the brush's
// solid colour or its realisation (hatch or pattern, its bits and its palette), the line
// attributes, the transform, the mix or rop4, and each surface's format with its bits (rows in hex
// up to 32 bytes, else a hash) and its translation table. Without a trace file the entries only return TRUE, so that the
// module serves as the benchmarks' null driver.
//
// Script: "drv.drawfail=<Name>" (or "all") makes that drawing entry answer FALSE;
// "drv.realize=fail" makes DrvRealizeBrush fail; "drv.pixels=1" adds to the blit entries the
// source's pixels through its translation ("px=RRGGBB,..." row by row from the top, rows
// separated by "/"; colours 0x00BBGGRR as six hex digits) for sources of up to 512 pixels.
#include "tests/platform/gdimods/trace_draw.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/errors.h"
#include "platform/engine/font_objects.h"
#include "tests/platform/gdimods/trace.h"

using gdimod::Ascii;

using gdimod::Script;
using gdimod::Trace;

namespace gdimod {

namespace {

// Uses the same test as Trace, where an unset or empty variable means no trace, so that the
// entries can leave before they build any text. That early return also bypasses Answer, so a
// scripted refusal needs a trace file to take effect.
bool Tracing() {
  const char* path = getenv("VELQ_GDI_TRACE");
  return path && *path;
}

// The attribute makes the compiler check the arguments against the format. GCC does not accept it
// in this position on a definition, hence the separate declaration.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  // The result is cut at 255 characters, so texts of open length, such as paths and rectangle
  // lists, are joined as strings from short pieces.
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// A 28.4 value as units with the sixteenths as decimals: 24 -> "1.5".
std::string Fix(FIX v) {
  // The value is widened before the negation, because the smallest 32-bit value has no positive
  // counterpart. The sign is put in front by hand: -8 gives a = 8 and a whole part of 0, and
  // prints as "-0.5".
  const long long a = v < 0 ? -static_cast<long long>(v) : v;
  std::string s = (v < 0 ? "-" : "") + std::to_string(a >> 4);
  if (long long frac = a & 15) {
    // A sixteenth is 0.0625, so frac * 625 is the fraction in ten-thousandths. The padding to four
    // digits keeps the leading zero: 1 becomes "0625" and prints as ".0625", while 8 becomes
    // "5000" and prints as ".5". As frac is not zero here, the stripping loop stops at a nonzero
    // digit.
    std::string d = Format("%04lld", frac * 625);
    while (d.back() == '0') d.pop_back();
    s += "." + d;
  }
  return s;
}

// Joins the enumeration's batches into one text. A batch that does not begin a subpath continues
// the current figure, so a long figure may repeat its "L" or "C" between points. A closed square
// in one batch reads "{M 10,10 L 50,10 50,50 10,50 Z}".
std::string PathText(PATHOBJ* ppo) {
  if (!ppo) return "NULL";
  std::string out;
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd;
  bool more;
  do {
    // The batch that comes with the answer FALSE still carries points, so it is written before the
    // loop ends.
    more = PATHOBJ_bEnum(ppo, &pd) != FALSE;
    ULONG i = 0;
    if (pd.count && (pd.flags & PD_BEGINSUBPATH)) {
      // The first point of a subpath is its start and goes with "M". Setting i to 1 keeps it from
      // being written again among the line or curve points.
      out += (out.empty() ? "M " : " M ") + Fix(pd.pptfx[0].x) + "," + Fix(pd.pptfx[0].y);
      i = 1;
    }
    if (i < pd.count) out += (pd.flags & PD_BEZIERS) ? " C" : " L";
    for (; i < pd.count; ++i) out += " " + Fix(pd.pptfx[i].x) + "," + Fix(pd.pptfx[i].y);
    if (pd.flags & PD_CLOSEFIGURE) out += " Z";
  } while (more);
  return "{" + out + "}";
}

// The order left, top, right, bottom is what the tests' parsers expect.
std::string Rect(const RECTL& r) { return Format("%d,%d,%d,%d", r.left, r.top, r.right, r.bottom); }

// The leading letter tells the complexity: T for trivial, R for one rectangle, C for anything
// else. The bounds alone describe the first two, so the region is enumerated for C only.
std::string ClipText(CLIPOBJ* pco) {
  if (!pco) return "NULL";
  switch (pco->iDComplexity) {
    case DC_TRIVIAL:
      return "T(" + Rect(pco->rclBounds) + ")";
    case DC_RECT:
      return "R(" + Rect(pco->rclBounds) + ")";
    default: {
      std::string out = "C(" + Rect(pco->rclBounds) + ")[";
      // TRUE asks for the whole region and not just the part near the drawing. The fixed direction
      // makes the order of the rectangles repeatable, so that traces can be compared as text.
      CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
      // Laid out like ENUMRECTS, a count followed by rectangles, with room for eight per batch.
      // The size passed to CLIPOBJ_bEnum tells the engine that room.
      struct {
        ULONG c;
        RECTL arcl[8];
      } buf;
      bool more, first = true;
      do {
        more = CLIPOBJ_bEnum(pco, sizeof buf, reinterpret_cast<ULONG*>(&buf)) != FALSE;
        for (ULONG i = 0; i < buf.c && i < 8; ++i) {
          out += (first ? "" : " ") + Rect(buf.arcl[i]);
          first = false;
        }
      } while (more);
      // The path is made for the caller, who has to release it with EngDeletePath once its text is
      // taken.
      PATHOBJ* path = CLIPOBJ_ppoGetPath(pco);
      out += "]" + PathText(path);
      EngDeletePath(path);
      return out;
    }
  }
}

// Taking the running value as h lets a caller hash separate pieces as if they lay end to end. The
// multiplication wraps in unsigned arithmetic, so equal bytes in equal order give equal results.
unsigned long long Fnv(const BYTE* p, size_t n, unsigned long long h = 1469598103934665603ull) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The answer 0 stands for a format whose rows cannot be measured here, and SurfaceText then writes
// "nobits".
ULONG BitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    case BMF_32BPP:
      return 32;
    default:
      return 0;
  }
}

std::string SurfaceText(SURFOBJ* pso) {
  if (!pso) return "NULL";
  if (pso->iType == STYPE_DEVICE) return Format("device:%dx%d", pso->sizlBitmap.cx, pso->sizlBitmap.cy);
  unsigned long long h = 1469598103934665603ull;
  const ULONG bpp = BitsPerPixel(pso->iBitmapFormat);
  // Bytes that hold pixels, rounded up and without the padding between rows: 3 pixels at 4 bits
  // are 12 bits, (12 + 7) / 8 = 2 bytes. Leaving the padding out keeps its content from changing
  // the hash.
  const size_t row = (static_cast<size_t>(pso->sizlBitmap.cx) * bpp + 7) / 8;
  const std::string head = Format("fmt%u:%dx%d:", pso->iBitmapFormat, pso->sizlBitmap.cx, pso->sizlBitmap.cy);
  if (!pso->pvScan0 || !bpp || pso->sizlBitmap.cy <= 0) return head + "nobits";
  const auto* scan0 = static_cast<const BYTE*>(pso->pvScan0);
  // An 8x8 pattern at 1 bit takes 8 bytes and is written in hex; at 24 bits it takes 192 and is
  // hashed.
  if (row * static_cast<size_t>(pso->sizlBitmap.cy) <= 32) {
    // Small surfaces (brush patterns) row by row, top row first, bytes in hex.
    std::string rows;
    for (LONG y = 0; y < pso->sizlBitmap.cy; ++y) {
      if (y) rows += "/";
      for (size_t i = 0; i < row; ++i) rows += Format("%02X", scan0[static_cast<ptrdiff_t>(y) * pso->lDelta + static_cast<ptrdiff_t>(i)]);
    }
    return head + rows;
  }
  // pvScan0 is the top row and lDelta the signed step to the next one, negative for a bottom-up
  // bitmap, so the offset is computed in a signed type.
  for (LONG y = 0; y < pso->sizlBitmap.cy; ++y) h = Fnv(scan0 + static_cast<ptrdiff_t>(y) * pso->lDelta, row, h);
  return head + Format("%016llx", h);
}

// One pixel of a bitmap surface, its value in the surface's format.
ULONG PixelAt(SURFOBJ* pso, LONG x, LONG y) {
  // The caller must have checked that the surface has bits and that x and y lie inside it.
  const auto* row = static_cast<const BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta;
  switch (pso->iBitmapFormat) {
    // The leftmost pixel is the highest bit: x = 9 reads byte 1, bit 6. At 4 bits, likewise, an
    // even x is the high half of its byte; wider formats are read low byte first.
    case BMF_1BPP: return (row[x / 8] >> (7 - x % 8)) & 1u;
    case BMF_4BPP: return (x & 1) ? row[x / 2] & 0x0Fu : row[x / 2] >> 4;
    case BMF_8BPP: return row[x];
    case BMF_16BPP: return row[2 * x] | (ULONG{row[2 * x + 1]} << 8);
    case BMF_24BPP: return row[3 * x] | (ULONG{row[3 * x + 1]} << 8) | (ULONG{row[3 * x + 2]} << 16);
    case BMF_32BPP:
      return row[4 * x] | (ULONG{row[4 * x + 1]} << 8) | (ULONG{row[4 * x + 2]} << 16) | (ULONG{row[4 * x + 3]} << 24);
    default: return 0;
  }
}

std::string PixelsText(SURFOBJ* pso, XLATEOBJ* pxlo) {
  // The text brings its own leading blank, so the entries append it straight after their last
  // field and an empty result leaves no trace.
  if (Script("drv.pixels") != "1" || !pso || pso->iType != STYPE_BITMAP || !pso->pvScan0) return "";
  // A pixel takes seven characters with its separator, so 512 of them need about 3,600 of the
  // 8,190 that Trace keeps of a line. The product is widened so that large sizes cannot overflow
  // it.
  if (static_cast<long long>(pso->sizlBitmap.cx) * pso->sizlBitmap.cy > 512) return " px=big";
  std::string out = " px=";
  for (LONG y = 0; y < pso->sizlBitmap.cy; ++y) {
    if (y) out += "/";
    for (LONG x = 0; x < pso->sizlBitmap.cx; ++x) {
      const ULONG v = PixelAt(pso, x, y);
      // Without a translation object the pixel's own value is shown, cut to 24 bits; for an
      // indexed format that is the index and not a colour.
      const ULONG c = pxlo ? XLATEOBJ_iXlate(pxlo, v) : (v & 0xFFFFFFu);
      out += Format(x ? ",%06X" : "%06X", c & 0xFFFFFFu);
    }
  }
  return out;
}

std::string XlateText(XLATEOBJ* pxlo) {
  if (!pxlo) return "NULL";
  // Tested before the table, so a translation marked trivial is reported as such even if it also
  // carries entries.
  if (pxlo->flXlate & XO_TRIVIAL) return "trivial";
  if (!(pxlo->flXlate & XO_TABLE) || !pxlo->pulXlate) return Format("flags:0x%X", pxlo->flXlate);
  // Up to 16 entries, enough for a 4-bit palette, are written out. A larger table is reduced to
  // its count and hash to keep the line short.
  if (pxlo->cEntries > 16)
    return Format("table%u:%016llx", pxlo->cEntries,
                  Fnv(reinterpret_cast<const BYTE*>(pxlo->pulXlate), pxlo->cEntries * sizeof(ULONG)));
  std::string out = "[";
  for (ULONG i = 0; i < pxlo->cEntries; ++i) out += Format(i ? " %06X" : "%06X", pxlo->pulXlate[i]);
  return out + "]";
}

// What DrvRealizeBrush keeps: the line the brush is traced with.
struct TraceBrush {
  // Lives in memory from BRUSHOBJ_pvAllocRbrush, which is released without running a destructor,
  // so it must stay plain data: a std::string here would leak.
  char text[200];
};

std::string BrushText(BRUSHOBJ* pbo) {
  if (!pbo) return "NULL";
  // An iSolidColor of all ones marks a brush that is not solid and has to be realised.
  if (pbo->iSolidColor != 0xFFFFFFFFu) return Format("solid:%06X", pbo->iSolidColor);
  // This may make the engine call DrvRealizeBrush first. The RealizeBrush line then comes before
  // the line of the drawing call, whose text is still being built. NULL means the realisation
  // failed.
  auto* rb = static_cast<TraceBrush*>(BRUSHOBJ_pvGetRbrush(pbo));
  return rb ? std::string(rb->text) : "unrealised";
}

// Any value other than round or bevel reads as "miter", and in CapName any other than round or
// square as "flat".
const char* JoinName(ULONG j) { return j == JOIN_ROUND ? "round" : j == JOIN_BEVEL ? "bevel" : "miter"; }
const char* CapName(ULONG c) { return c == ENDCAP_ROUND ? "round" : c == ENDCAP_SQUARE ? "square" : "flat"; }

std::string LineText(LINEATTRS* pla) {
  if (!pla) return "NULL";
  // The width, the style entries and the style state are unions of a float and an integer.
  // LA_GEOMETRIC decides which member is valid: e for geometric lines, l for cosmetic ones. Join,
  // cap and miter limit are written for geometric lines only.
  const bool geo = (pla->fl & LA_GEOMETRIC) != 0;
  std::string out = Format("%s fl=0x%X", geo ? "geo" : "cos", pla->fl);
  if (geo)
    out += Format(" join=%s cap=%s w=%g miter=%g", JoinName(pla->iJoin), CapName(pla->iEndCap), pla->elWidth.e,
                  pla->eMiterLimit);
  else
    out += Format(" w=%d", pla->elWidth.l);
  out += " style=[";
  for (ULONG i = 0; i < pla->cstyle && pla->pstyle; ++i)
    out += (i ? " " : "") + (geo ? Format("%g", pla->pstyle[i].e) : Format("%d", pla->pstyle[i].l));
  out += "]";
  out += geo ? Format(" state=%g", pla->elStyleState.e) : Format(" state=%d", pla->elStyleState.l);
  return "{" + out + "}";
}

std::string XformText(XFORMOBJ* pxo) {
  if (!pxo) return "NULL";
  FLOATOBJ_XFORM x;
  if (XFORMOBJ_iGetFloatObjXform(pxo, &x) == DDI_ERROR) return "bad";
  return Format("%g,%g,%g,%g,%g,%g", x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
}

std::string Point(POINTL* p) { return p ? Format("%d,%d", p->x, p->y) : "NULL"; }

// The answer of a drawing entry: FALSE when the script makes it fail.
BOOL Answer(const char* name) {
  // The name must match in full, so refusing "StrokePath" leaves StrokeAndFillPath working.
  // Without the key the value is empty and matches no entry.
  const std::string fail = Script("drv.drawfail");
  if (fail == "all" || fail == name) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL DrawStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                    LINEATTRS* pla, MIX mix) {
  // Also spares the untraced case the enumerations and any brush realisation that the text would
  // cause.
  if (!Tracing()) return TRUE;
  // The strings are temporaries that live until the end of this full expression, so their c_str()
  // pointers must be used inside the call and not stored before it. Trace keeps at most 8,190
  // characters, so a very long path pushes out the fields after it.
  Trace("ddi StrokePath pdev=%d path=%s clip=%s xform=%s brush=%s la=%s org=%s mix=0x%04X", PdevId(pso),
        PathText(ppo).c_str(), ClipText(pco).c_str(), XformText(pxo).c_str(), BrushText(pbo).c_str(),
        LineText(pla).c_str(), Point(pptlBrushOrg).c_str(), mix);
  // Answered after the trace, so a refused call is recorded too, and the tests can see it followed
  // by the engine's fallback.
  return Answer("StrokePath");
}

BOOL DrawFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                  FLONG flOptions) {
  if (!Tracing()) return TRUE;
  Trace("ddi FillPath pdev=%d path=%s clip=%s brush=%s org=%s mix=0x%04X fill=%s", PdevId(pso),
        PathText(ppo).c_str(), ClipText(pco).c_str(), BrushText(pbo).c_str(), Point(pptlBrushOrg).c_str(), mix,
        flOptions & FP_WINDINGMODE ? "winding" : "alternate");
  return Answer("FillPath");
}

BOOL DrawStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                           LINEATTRS* pla, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
  if (!Tracing()) return TRUE;
  // The pen's brush goes under "stroke" and the fill's under "brush", the key FillPath uses, so
  // the same lookup finds the fill colour in both.
  Trace("ddi StrokeAndFillPath pdev=%d path=%s clip=%s xform=%s stroke=%s la=%s brush=%s org=%s mix=0x%04X fill=%s",
        PdevId(pso), PathText(ppo).c_str(), ClipText(pco).c_str(), XformText(pxo).c_str(),
        BrushText(pboStroke).c_str(), LineText(pla).c_str(), BrushText(pboFill).c_str(), Point(pptlBrushOrg).c_str(),
        mixFill, flOptions & FP_WINDINGMODE ? "winding" : "alternate");
  return Answer("StrokeAndFillPath");
}

BOOL DrawBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  if (!Tracing()) return TRUE;
  // The last %s has no blank before it, because PixelsText supplies one when it has something to
  // say.
  Trace("ddi BitBlt pdev=%d trg=%s src=%s srcpt=%s mask=%s maskpt=%s clip=%s xlate=%s brush=%s org=%s rop4=0x%04X%s",
        PdevId(psoTrg), prclTrg ? Rect(*prclTrg).c_str() : "NULL", SurfaceText(psoSrc).c_str(),
        Point(pptlSrc).c_str(), SurfaceText(psoMask).c_str(), Point(pptlMask).c_str(), ClipText(pco).c_str(),
        XlateText(pxlo).c_str(), BrushText(pbo).c_str(), Point(pptlBrush).c_str(), rop4,
        PixelsText(psoSrc, pxlo).c_str());
  return Answer("BitBlt");
}

BOOL DrawCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, POINTL* pptlSrc) {
  if (!Tracing()) return TRUE;
  Trace("ddi CopyBits pdev=%d dst=%s src=%s srcpt=%s clip=%s xlate=%s%s", PdevId(psoDst),
        prclDst ? Rect(*prclDst).c_str() : "NULL", SurfaceText(psoSrc).c_str(), Point(pptlSrc).c_str(),
        ClipText(pco).c_str(), XlateText(pxlo).c_str(), PixelsText(psoSrc, pxlo).c_str());
  return Answer("CopyBits");
}

BOOL DrawStretchBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask,
                    ULONG iMode) {
  if (!Tracing()) return TRUE;
  // Of the colour adjustment only its presence is recorded, not its values.
  Trace("ddi StretchBlt pdev=%d dst=%s src=%s srcrect=%s mask=%s maskpt=%s clip=%s xlate=%s ca=%s htorg=%s mode=%u%s",
        PdevId(psoDst), prclDst ? Rect(*prclDst).c_str() : "NULL", SurfaceText(psoSrc).c_str(),
        prclSrc ? Rect(*prclSrc).c_str() : "NULL", SurfaceText(psoMask).c_str(), Point(pptlMask).c_str(),
        ClipText(pco).c_str(), XlateText(pxlo).c_str(), pca ? "set" : "NULL", Point(pptlHTOrg).c_str(), iMode,
        PixelsText(psoSrc, pxlo).c_str());
  return Answer("StretchBlt");
}

namespace {

// The glyphs of a string: handle@x,y each, from pgp or the enumeration.
std::string GlyphsText(STROBJ* pstro) {
  // Written as "{handle@x,y ...}", the form that the text fixture's Placed reads back.
  std::string out;
  auto add = [&](const GLYPHPOS* gp, ULONG n) {
    for (ULONG i = 0; i < n; ++i)
      out += (out.empty() ? "" : " ") + Format("%u@%d,%d", gp[i].hg, gp[i].ptl.x, gp[i].ptl.y);
  };
  // When pgp is set, the whole string's glyphs are there at once. Otherwise they come in batches,
  // and a batch is added before the loop looks at more, so the last one counts as well.
  if (pstro->pgp) {
    add(pstro->pgp, pstro->cGlyphs);
  } else {
    STROBJ_vEnumStart(pstro);
    BOOL more = TRUE;
    while (more) {
      ULONG n = 0;
      GLYPHPOS* gp = nullptr;
      more = STROBJ_bEnum(pstro, &n, &gp);
      if (gp) add(gp, n);
    }
  }
  return "{" + out + "}";
}

// The font: its type, number, simulations, face name and notional-to-device transform.
std::string FontText(FONTOBJ* pfo) {
  if (!pfo) return "font=NULL";
  const char* type = (pfo->flFontType & DEVICE_FONTTYPE) ? "DEV" : (pfo->flFontType & TRUETYPE_FONTTYPE) ? "TT" : "?";
  std::string face = "?";
  // dpwszFaceName is a byte offset from the start of the IFIMETRICS, so the pointer is moved as
  // BYTE* before it is read as text.
  if (IFIMETRICS* ifi = FONTOBJ_pifi(pfo))
    face = Ascii(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName), 64);
  std::string xf = "?";
  FLOATOBJ_XFORM fx{};
  if (XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo); pxo && XFORMOBJ_iGetFloatObjXform(pxo, &fx) != DDI_ERROR)
    xf = Format("[%.4g,%.4g,%.4g,%.4g]", double(fx.eM11), double(fx.eM12), double(fx.eM21), double(fx.eM22));
  // DrawTest::Field ends a value at a blank outside brackets, so "DejaVu Sans" is written as
  // "DejaVu_Sans" to stay in one piece.
  for (char& c : face)
    if (c == ' ') c = '_';
  return Format("font=%s iface=%u sim=0x%X", type, pfo->iFace, pfo->flFontType & (FO_SIM_BOLD | FO_SIM_ITALIC)) +
         " face=" + face + " xform=" + xf;
}

// prclExtra up to its all-zero end.
std::string ExtraText(const RECTL* prcl) {
  if (!prcl) return "NULL";
  std::string out;
  // A rectangle ends the list only when all four sides are zero, so 0,0,10,1 is still listed. At
  // most eight are read.
  for (int i = 0; i < 8 && (prcl[i].left || prcl[i].top || prcl[i].right || prcl[i].bottom); ++i)
    out += (out.empty() ? "" : ";") + Rect(prcl[i]);
  return "{" + out + "}";
}

}  // namespace

BOOL DrawTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                 BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  if (!Tracing()) return TRUE;
  // The source text goes in braces because it may hold blanks, at which Field would otherwise
  // stop. A missing string object is traced with zero counts and "NULL" fields.
  Trace("ddi TextOut pdev=%d glyphs=%u clip=%s extra=%s opaque=%s fore=%s back=%s org=%s mix=0x%04X accel=0x%X "
        "bk=%s %s pos=%s text={%s}",
        PdevId(pso), pstro ? pstro->cGlyphs : 0u, ClipText(pco).c_str(), ExtraText(prclExtra).c_str(),
        prclOpaque ? Rect(*prclOpaque).c_str() : "NULL", BrushText(pboFore).c_str(), BrushText(pboOpaque).c_str(),
        Point(pptlOrg).c_str(), mix, pstro ? pstro->flAccel : 0u, pstro ? Rect(pstro->rclBkGround).c_str() : "NULL",
        FontText(pfo).c_str(), pstro ? GlyphsText(pstro).c_str() : "NULL",
        pstro && pstro->pwszOrg ? Ascii(pstro->pwszOrg, pstro->cGlyphs).c_str() : "");
  return Answer("TextOut");
}

BOOL DrawRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                      ULONG iHatch) {
  // Values of iHatch below HS_DDI_MAX name a standard hatch; the others mean the pattern surface
  // defines the brush.
  const std::string text = Format("%s:%u bits=%s mask=%s pal=%s", iHatch < HS_DDI_MAX ? "hatch" : "pattern", iHatch,
                                  SurfaceText(psoPattern).c_str(), SurfaceText(psoMask).c_str(),
                                  XlateText(pxlo).c_str());
  // Traced before the scripted failure, so a refused realisation shows up as well. There is no
  // Tracing test in this entry: without a trace file the brush is still realised.
  Trace("ddi RealizeBrush pdev=%d %s", PdevId(psoTarget), text.c_str());
  if (Script("drv.realize") == "fail") return FALSE;
  auto* rb = static_cast<TraceBrush*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(TraceBrush)));
  if (!rb) return FALSE;
  // Cut to 199 characters and a zero to fit the fixed field. BrushText later shows this text in
  // the lines of the calls that use the brush.
  std::snprintf(rb->text, sizeof rb->text, "%s", text.c_str());
  pbo->pvRbrush = rb;
  return TRUE;
}

}  // namespace gdimod
