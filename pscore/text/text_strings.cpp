// The string bodies of text (single bytes, composite codes with base-font escapes, double-byte
// codes of printer fonts), the glyph-by-glyph form, and glyphs drawn from their bitmaps.
#include <cstdint>

#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "pscore/actions/option_access.h"
#include "pscore/output/filter_stack.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"
#include "pscore/text/device_font_record.h"
#include "pscore/text/font_download.h"
#include "pscore/text/text_output.h"

namespace velq::pscore {
namespace {

// Limits a piece to 255 bytes; it is also the size of the buffer in Pieces.
constexpr DWORD kPiece = 255;

// Bytes collected into pieces of at most 255 bytes.
struct Pieces {
  // Put gathers bytes and writes them out when the buffer is full; the user must call Flush once
  // at the end, or the last piece is lost. ok stays FALSE after one failed write, so it is enough
  // to test it at the end.
  PDEV* pdev;
  BYTE bytes[kPiece];
  DWORD fill = 0;
  BOOL ok = TRUE;
  void Put(BYTE b) {
    // The buffer is emptied before the 256th byte is stored, never after, so fill cannot pass the
    // end. 300 bytes go out as 255 and 45.
    if (fill == kPiece) Flush();
    bytes[fill++] = b;
  }
  void Flush() {
    if (fill > 0 && !WriteBytes(pdev->out, bytes, fill, kModePostScript)) ok = FALSE;
    fill = 0;
  }
};

// Without the Shift-JIS flag codes pass unchanged. With it, single-byte codes move to double-byte
// ones, and codes from 0xEB40 up are replaced by 0x8145.
WORD ConvertShiftJis(WORD n, DWORD flags) {
  if ((flags & kDeviceFontShiftJis) == 0) return n;
  if (n >= 0xEB40) {
    n = 0x8145;
  } else if (n == 0x20) {
    n = 0x8640;
  } else if (n >= 0x21 && n <= 0x5F) {
    // 0x41 becomes 0x8560. The range ends at 0x5F, which gives 0x857E; the next one adds one more,
    // so that 0x60 gives 0x8580 and the trail byte 0x7F, not legal in Shift-JIS, is skipped.
    n = static_cast<WORD>(n + 0x851F);
  } else if (n >= 0x60 && n <= 0x7E) {
    n = static_cast<WORD>(n + 0x8520);
  } else if (n >= 0xA1 && n <= 0xDF) {
    n = static_cast<WORD>(n + 0x84FE);
  }
  // Works on the code as changed above: 0x8141 becomes 0xEB41 and 0x8740 becomes 0xEE40, while
  // 0x8560 stays as it is.
  if ((flags & kDeviceFontVertical) != 0 && ((n >= 0x8100 && n <= 0x9FFF) || (n >= 0xE000 && n <= 0xFCFF))) {
    if (n <= 0x83FF) n = static_cast<WORD>(n + 0x6A00);
    if ((n & 0xFF00) == 0x8700) n = static_cast<WORD>(0xEE00 | (n & 0xFF));
  }
  return n;
}

// Closes an open string of codes and shows it with the glyph-by-glyph operators.
BOOL ShowPending(PDEV* pdev, const WORD* codes, ULONG& count, CodeKind kind, DWORD flags) {
  // Nothing pending counts as success, so callers need no test of their own. count is the caller's
  // and goes back to 0, which starts the next string.
  if (count == 0) return TRUE;
  BOOL ok = WriteCodeString(pdev, codes, count, kind, flags, pdev->fAscii85Text);
  count = 0;
  if (pdev->lOutlineWidth != 0) {
    WriteString(pdev->out, "false charpath [] 0 setdash ", kModePostScript);
    WritePrintf(pdev->out, "%d slwmark s\n", static_cast<int>(pdev->lOutlineWidth));
  } else {
    WriteString(pdev->out, pdev->fPatternText ? "SBWMark\n" : "t\n", kModePostScript);
  }
  return ok;
}

}  // namespace

BOOL WriteStringBytes(PDEV* pdev, ULONG count, const WORD* codes) {
  Pieces p{pdev, {}};
  for (ULONG i = 0; i < count; ++i) p.Put(static_cast<BYTE>(codes[i] & 0xFF));
  p.Flush();
  return p.ok;
}

// Writes glyph indices for a composite font in which 255 followed by a font number switches the
// base font. A show starts in base font 0, so base starts at 0 for each string. Glyph 2 *
// kGlyphsPerBaseFont + 3 puts 255, 2 and 3 + kFirstBaseCode; a neighbour from the same base font
// then adds one byte.
BOOL WriteCompositeCodes(PDEV* pdev, ULONG count, const WORD* codes) {
  Pieces p{pdev, {}};
  ULONG base = 0;
  for (ULONG i = 0; i < count; ++i) {
    const ULONG g = codes[i];
    const ULONG f = g / kGlyphsPerBaseFont;
    if (f > 255) continue;  // no escape can reach it
    if (f != base) {
      p.Put(255);
      p.Put(static_cast<BYTE>(f));
      base = f;
    }
    p.Put(static_cast<BYTE>(g % kGlyphsPerBaseFont + kFirstBaseCode));
  }
  p.Flush();
  return p.ok;
}

BOOL WriteDbcsCodes(PDEV* pdev, ULONG count, const WORD* codes, DWORD recordFlags) {
  Pieces p{pdev, {}};
  for (ULONG i = 0; i < count; ++i) {
    const WORD n = ConvertShiftJis(codes[i], recordFlags);
    // The high byte goes first, and only when there is one: 0x8140 gives 0x81 0x40, while 0x41
    // gives one byte.
    if (n > 255) p.Put(static_cast<BYTE>(n >> 8));
    p.Put(static_cast<BYTE>(n & 0xFF));
  }
  p.Flush();
  return p.ok;
}

BOOL WriteCodeString(PDEV* pdev, const WORD* codes, ULONG count, CodeKind kind, DWORD dbcsFlags, BOOL a85) {
  CoreOutput& out = pdev->out;
  WriteString(out, a85 ? "<~" : "(", kModePostScript);
  FilterNode* mark = nullptr;
  if (!PushFilter(out, a85 ? kFilterAscii85 : kFilterString, nullptr, &mark)) {
    // The opening parenthesis is already out, so it is closed even on failure to keep the
    // PostScript balanced.
    if (!a85) WriteString(out, ")", kModePostScript);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  BOOL ok = TRUE;
  switch (kind) {
    case kCodesComposite: ok = WriteCompositeCodes(pdev, count, codes); break;
    case kCodesDbcs: ok = WriteDbcsCodes(pdev, count, codes, dbcsFlags); break;
    default: ok = WriteStringBytes(pdev, count, codes); break;
  }
  // The filter must be gone before the closing parenthesis is written, or the parenthesis would
  // pass through it as string data.
  if (!PopFiltersTo(out, mark)) ok = FALSE;
  if (!a85) WriteString(out, ")", kModePostScript);
  return ok;
}

BOOL WriteGlyphBitmap(PDEV* pdev, const GLYPHPOS* gp) {
  const GLYPHBITS* pgb = gp->pgdf != nullptr ? gp->pgdf->pgb : nullptr;
  // A glyph without a bitmap, such as a space, has nothing to draw and counts as success.
  if (pgb == nullptr || pgb->sizlBitmap.cx <= 0 || pgb->sizlBitmap.cy <= 0) return TRUE;
  CoreOutput& out = pdev->out;
  const int w = static_cast<int>(pgb->sizlBitmap.cx);
  const int h = static_cast<int>(pgb->sizlBitmap.cy);
  // The move and the scaling stay between gsave and grestore, so the caller's current point is
  // untouched.
  WritePrintf(out, "gsave %d %d rm a translate\n", static_cast<int>(pgb->ptlOrigin.x), static_cast<int>(pgb->ptlOrigin.y));
  WritePrintf(out, "%d %d scale\n", w, h);
  // The image matrix maps the unit square to w by h samples, and the scale above makes that square
  // w by h units, so each sample covers one unit.
  WritePrintf(out, "<</ImageType 1 /Width %d /Height %d /Decode [1 0] /ImageMatrix [%d 0 0 %d 0 0] /BitsPerComponent 1\n",
              w, h, w, h);
  const BOOL smooth = GetSetting(Settings(pdev), velq::model::setting::fBitmapSmoothing) != 0;
  WriteString(out, smooth ? "/Interpolate true " : "/Interpolate false ", kModePostScript);
  WriteString(out, "/DataSource ", kModePostScript);
  const BOOL ok = WriteGlyphBitmapData(pdev, pgb);
  WriteString(out, ">> im grestore\n", kModePostScript);
  return ok;
}

// With explicit positions each glyph is moved to and shown on its own. Otherwise codes are
// gathered until an absent glyph or the end: 10, 11, absent, 12 gives a string of 10 and 11, a
// bitmap, a relative move and a string of 12.
BOOL WriteGlyphsOneByOne(PDEV* pdev, ULONG count, const GLYPHPOS* gp, const WORD* codes, CodeKind kind,
                         DWORD dbcsFlags, BOOL explicitPositions, const TextContext&) {
  // The extra element keeps the size above zero when count is 0.
  auto* pending = static_cast<WORD*>(CoreHeapAlloc(sizeof(WORD) * (static_cast<size_t>(count) + 1)));
  if (pending == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  ULONG open = 0;
  BOOL ok = TRUE;
  for (ULONG i = 0; i < count && ok; ++i) {
    const bool last = i + 1 == count;
    if (i == 0 || explicitPositions) {
      WritePrintf(pdev->out, "%d %d M\n", static_cast<int>(gp[i].ptl.x), static_cast<int>(gp[i].ptl.y));
    }
    if (codes[i] != kAbsentCode) {
      pending[open++] = codes[i];
      if (explicitPositions || last) ok = ShowPending(pdev, pending, open, kind, dbcsFlags);
      continue;
    }
    if (gp[i].hg == static_cast<HGLYPH>(-1)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      ok = FALSE;
      break;
    }
    // The pending string goes first, because showing it brings the current point to where the
    // bitmap belongs.
    ok = ShowPending(pdev, pending, open, kind, dbcsFlags) && WriteGlyphBitmap(pdev, &gp[i]);
    if (!explicitPositions) {
      if (last) {
        WriteString(pdev->out, "0 0 rm ", kModePostScript);
      } else {
        // A bitmap does not advance the current point, so the distance to the next glyph is
        // written out: from x 100 to x 160 on one line gives "60 0 rm".
        WritePrintf(pdev->out, "%d %d rm ", static_cast<int>(static_cast<int64_t>(gp[i + 1].ptl.x) - gp[i].ptl.x),
                    static_cast<int>(static_cast<int64_t>(gp[i + 1].ptl.y) - gp[i].ptl.y));
      }
    }
  }
  CoreHeapFree(pending);
  return ok;
}

}  // namespace velq::pscore
