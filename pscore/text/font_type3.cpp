// Type 3 fonts of glyph bitmaps: the header with its BuildGlyph procedure, one glyph entry per
// glyph (advance, ink box, bitmap size and origin, the rows), and the bitmap data itself.
#include <cmath>
#include <cstdint>

#include "platform/engine/engine.h"
#include "pscore/output/filter_stack.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"
#include "pscore/text/font_download.h"

namespace velq::pscore {
namespace {

constexpr uint64_t kMaxStringBytes = 65535;

const char kType3Procedures[] =
    "/FontBBox [0 0 0 0] def\n"
    "/Encoding 256 array def\n"
    "0 1 255 {Encoding exch /.notdef put} for\n"
    "/BuildGlyph {0 begin\n"
    "exch /CD get exch get /CI exch def\n"
    "CI 0 get 0 CI 1 4 getinterval aload pop setcachedevice\n"
    "CI 5 get CI 6 get true\n"
    "[1 0 0 -1 0 0] dup 4 CI 7 get put dup 5 CI 8 get put\n"
    "CI 9 get imagemask end}def\n"
    "/BuildGlyph load 0 5 dict put\n"
    "/BuildChar {1 index /Encoding get exch get\n"
    "1 index /BuildGlyph get exec} bind def\n";

// One string of bitmap bytes with the text encoder of the job.
BOOL WriteEncodedString(PDEV* pdev, const BYTE* data, uint64_t length) {
  CoreOutput& out = pdev->out;
  const BOOL a85 = pdev->fAscii85Text;
  WriteString(out, a85 ? "<~" : "<", kModePostScript);
  FilterNode* mark = nullptr;
  if (!PushFilter(out, a85 ? kFilterAscii85 : kFilterAsciiHex, nullptr, &mark)) return FALSE;
  BOOL ok = WriteBytes(out, data, static_cast<DWORD>(length), kModePostScript);
  if (!PopFiltersTo(out, mark)) ok = FALSE;
  return ok;
}

}  // namespace

LONG DeviceEm(FONTOBJ* pfo) {
  IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(pfo);
  if (ifi == nullptr || xo == nullptr) return 1;
  POINTL em{0, ifi->fwdUnitsPerEm};
  POINTFIX fx{};
  if (!XFORMOBJ_bApplyXform(xo, XF_LTOFX, 1, &em, &fx)) return 1;
  const double length = std::sqrt(static_cast<double>(fx.x) * fx.x + static_cast<double>(fx.y) * fx.y);
  const LONG pixels = length >= 2147483647.0 ? 0x7FFFFFF : static_cast<LONG>(static_cast<int64_t>(length) >> 4);
  // A realisation below one pixel still divides by one.
  return pixels < 1 ? 1 : pixels;
}

constexpr const char kEmptyNotdef[] = "CD /.notdef[.24 0 0 0 0 1 1 0 0 {<>}]put\n";

BOOL WriteType3Header(PDEV* pdev, FONTOBJ* pfo, const FontRecord* r, const CHAR*) {
  CoreOutput& out = pdev->out;
  const LONG em = DeviceEm(pfo);
  WriteString(out, "10 dict dup begin\n/FontType 3 def\n", kModePostScript);
  WritePrintf(out, "/FontMatrix [1 %d div 0 0 1 %d div 0 0] def\n", static_cast<int>(em), static_cast<int>(em));
  WriteString(out, kType3Procedures, kModePostScript);
  const ULONG n = r->cGlyphs < 255 ? r->cGlyphs : 255;
  if (r->fIdentity) {
    WritePrintf(out, "/CD %d dict def\n", static_cast<int>(n + 1));
    return WriteString(out, kEmptyNotdef, kModePostScript);
  }
  // A glyph map: code 0's glyph as .notdef (an empty one when it cannot be had), then every code
  // whose glyph differs from code 0's; handles past the font's glyphs are left out.
  WritePrintf(out, "/CD %d dict def\n", static_cast<int>(n));
  const ULONG glyphs = FONTOBJ_cGetAllGlyphHandles(pfo, nullptr);
  const ULONG notdef = r->lpGlyphs[0];
  BOOL ok = TRUE;
  if (notdef >= glyphs || !WriteType3Glyph(pdev, pfo, r, notdef, 0)) ok = WriteString(out, kEmptyNotdef, kModePostScript);
  for (ULONG code = 1; code < n; ++code) {
    const ULONG hg = r->lpGlyphs[code];
    if (hg != notdef && hg < glyphs) WriteType3Glyph(pdev, pfo, r, hg, code);
  }
  return ok;
}

BOOL WriteGlyphBitmapData(PDEV* pdev, const GLYPHBITS* pgb) {
  if (pgb == nullptr || pgb->sizlBitmap.cx <= 0 || pgb->sizlBitmap.cy <= 0) return TRUE;
  CoreOutput& out = pdev->out;
  const uint64_t stride = (static_cast<uint64_t>(pgb->sizlBitmap.cx) + 7) / 8;
  const uint64_t size = stride * static_cast<uint64_t>(pgb->sizlBitmap.cy);
  BOOL ok = TRUE;
  if (size <= kMaxStringBytes) {
    ok = WriteEncodedString(pdev, pgb->aj, size);
  } else {
    // Strings of whole rows of at most 65535 bytes, handed out one per call of the procedure.
    WriteString(out, "{null dup dup 0 get 1 add dup 3 1 roll 0 exch put get}", kModePostScript);
    WriteString(out, "bind dup 0 [0\n", kModePostScript);
    const uint64_t rowsPerString = stride <= kMaxStringBytes ? kMaxStringBytes / stride : 1;
    for (uint64_t row = 0; ok && row < static_cast<uint64_t>(pgb->sizlBitmap.cy); row += rowsPerString) {
      uint64_t rows = static_cast<uint64_t>(pgb->sizlBitmap.cy) - row;
      if (rows > rowsPerString) rows = rowsPerString;
      ok = WriteEncodedString(pdev, pgb->aj + row * stride, rows * stride);
      WriteString(out, "\n", kModePostScript);
    }
    WriteString(out, "]put", kModePostScript);
  }
  WriteString(out, " ", kModePostScript);
  return ok;
}

BOOL WriteType3Glyph(PDEV* pdev, FONTOBJ* pfo, const FontRecord* r, HGLYPH hg, ULONG code) {
  GLYPHDATA* gd = nullptr;
  if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) != 1 || gd == nullptr ||
      gd->gdf.pgb == nullptr) {
    return FALSE;
  }
  const GLYPHBITS* pgb = gd->gdf.pgb;
  CoreOutput& out = pdev->out;
  const int c = static_cast<int>(code);
  if (!r->fIdentity && code == 0) {
    WriteString(out, "CD /.notdef", kModePostScript);
  } else {
    WritePrintf(out, "Encoding %d /c%d put CD /c%d", c, c, c);
  }
  WritePrintf(out, " [%f %d %d %d %d", static_cast<int>(gd->fxD * 16), static_cast<int>(gd->rclInk.left),
              static_cast<int>(-gd->rclInk.top), static_cast<int>(gd->rclInk.right), static_cast<int>(-gd->rclInk.bottom));
  BOOL ok = TRUE;
  if (pgb->sizlBitmap.cx <= 0 || pgb->sizlBitmap.cy <= 0) {
    // A glyph without ink (a blank) still needs the bitmap entry that BuildGlyph reads.
    WriteString(out, " 1 1 0 0\n<00> ", kModePostScript);
  } else {
    WritePrintf(out, " %d %d ", static_cast<int>(pgb->sizlBitmap.cx), static_cast<int>(pgb->sizlBitmap.cy));
    WritePrintf(out, "%d %d\n", static_cast<int>(-pgb->ptlOrigin.x), static_cast<int>(-pgb->ptlOrigin.y));
    ok = WriteGlyphBitmapData(pdev, pgb);
  }
  WriteString(out, "]put\n", kModePostScript);
  return ok;
}

}  // namespace velq::pscore
