// The glyphs of one batch: their codes, the runs of a printer font with double-byte and
// single-byte parts, and the show forms (one string at the first glyph, each glyph on its own, or
// one string with its advances).
#include <cstdint>
#include <cstdlib>

#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "platform/base/strings.h"
#include "pscore/actions/option_access.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"
#include "pscore/text/device_font_record.h"
#include "pscore/text/font_download.h"
#include "pscore/text/text_output.h"

namespace velq::pscore {
namespace {

// Short strings use a buffer of the call's own.
constexpr size_t kFixedCodes = 130;
// Entries on one line of the advance array before a line break. An entry is one number, or an x
// and y pair, so a line of pairs holds up to 124 numbers.
constexpr ULONG kAdvanceGroup = 62;

// A printer font in one of these four character sets gets 16-bit codes in WriteText; the others
// keep only the low byte of the glyph handle.
BOOL IsDbcsCharset(BYTE charset) { return charset == 128 || charset == 129 || charset == 134 || charset == 136; }

// The code string must already be written: PostScript operands come first, so the string waits on
// the stack under the position, and an outline width goes between M and the operator.
void WriteMove(PDEV* pdev, const GLYPHPOS& gp, const char* op, const TextContext& tc) {
  if (pdev->lOutlineWidth != 0) {
    WritePrintf(pdev->out, "%d %d M %d %s\n", static_cast<int>(gp.ptl.x), static_cast<int>(gp.ptl.y),
                static_cast<int>(pdev->lOutlineWidth), op);
  } else {
    WritePrintf(pdev->out, "%d %d M %s\n", static_cast<int>(gp.ptl.x), static_cast<int>(gp.ptl.y), op);
  }
  static_cast<void>(tc);
}

// The advances of a run: x differences, or x and y pairs when any two neighbours differ in y.
BOOL WriteAdvances(PDEV* pdev, ULONG count, const GLYPHPOS* gp, BOOL* pairs) {
  BOOL withY = FALSE;
  for (ULONG i = 0; i + 1 < count; ++i) {
    if (gp[i].ptl.y != gp[i + 1].ptl.y) withY = TRUE;
  }
  *pairs = withY;
  CoreOutput& out = pdev->out;
  WriteString(out, "[", kModePostScript);
  ULONG inGroup = 0;
  for (ULONG i = 0; i < count; ++i) {
    // The last glyph has no follower and gets 0: x at 100, 130 and 175 gives 30 45 0. The
    // subtraction is 64-bit because the difference of two LONGs can overflow.
    const int dx = i + 1 < count ? static_cast<int>(static_cast<int64_t>(gp[i + 1].ptl.x) - gp[i].ptl.x) : 0;
    const int dy = i + 1 < count ? static_cast<int>(static_cast<int64_t>(gp[i + 1].ptl.y) - gp[i].ptl.y) : 0;
    if (withY) {
      WritePrintf(out, "%d %d ", dx, dy);
    } else {
      WritePrintf(out, "%d ", dx);
    }
    if (++inGroup == kAdvanceGroup && i + 1 < count) {
      WriteString(out, "\n", kModePostScript);
      inGroup = 0;
    }
  }
  return TRUE;
}

// One run of the batch.
BOOL WriteRun(PDEV* pdev, ULONG count, GLYPHPOS* gp, const WORD* codes, CodeKind kind, DWORD flags,
              BOOL explicitPositions, const TextContext& tc) {
  // A downloaded font may lack glyphs; a printer font's codes are all its own (0xFFFF included).
  for (ULONG i = 0; !tc.fDevice && i < count; ++i) {
    // Tested before anything is written, so the whole run can still take the other path without
    // leaving half a string in the output.
    if (codes[i] == kAbsentCode) {
      return WriteGlyphsOneByOne(pdev, count, gp, codes, kind, flags, explicitPositions, tc);
    }
  }
  const char* op = ShowOperator(pdev, tc);
  const BOOL a85 = pdev->fAscii85Text;
  if (!explicitPositions) {
    BOOL ok = WriteCodeString(pdev, codes, count, kind, flags, a85 && count > 1);
    // Only the first glyph's position goes out; the others follow by the widths of the font.
    WriteMove(pdev, gp[0], op, tc);
    return ok;
  }
  // The Tx and Txy form below carries neither the chosen operator nor an outline width, so these
  // cases repeat string, position and operator for each glyph. A single glyph needs no advances.
  if (count == 1 || pdev->lOutlineWidth != 0 || pdev->fPatternText || tc.fBold) {
    BOOL ok = TRUE;
    for (ULONG i = 0; i < count && ok; ++i) {
      ok = WriteCodeString(pdev, &codes[i], 1, kind, flags, FALSE);
      WriteMove(pdev, gp[i], op, tc);
    }
    return ok;
  }
  BOOL ok = WriteCodeString(pdev, codes, count, kind, flags, a85);
  BOOL pairs = FALSE;
  WriteAdvances(pdev, count, gp, &pairs);
  // Closes the array WriteAdvances left open. With the first glyph at 100 200 the output after the
  // string is [30 45 0 ]100 200 M Tx.
  WritePrintf(pdev->out, "]%d %d M %s\n", static_cast<int>(gp[0].ptl.x), static_cast<int>(gp[0].ptl.y),
              pairs ? "Txy" : "Tx");
  return ok;
}

}  // namespace

// An outline wins over a pattern. The outline test must match the one in WriteMove, which adds the
// width operand for TO and BTO.
const char* ShowOperator(const PDEV* pdev, const TextContext& tc) {
  if (pdev->lOutlineWidth != 0) return tc.fBold ? "BTO" : "TO";
  if (pdev->fPatternText) return tc.fBold ? "BTT" : "TT";
  return tc.fBold ? "BT" : "_T";
}

BOOL WriteText(PDEV* pdev, ULONG count, GLYPHPOS* gp, FONTOBJ* pfo, TextContext& tc, const WCHAR* pwszOrg) {
  if (count == 0) return TRUE;
  if (tc.fDevice && tc.fReencode) ReencodeIfNeeded(pdev, pfo, gp, count, tc, pwszOrg);
  const BOOL slow = GetSetting(Settings(pdev), velq::model::setting::fSlowFonts) != 0;
  const BOOL explicitPositions = (count >= 2 && (tc.flAccel & SO_FLAG_DEFAULT_PLACEMENT) == 0) ||
                                 (tc.fSubstituted && slow) || tc.fPlaceAll;

  WORD fixed[kFixedCodes / 2];
  WORD* codes = fixed;
  // 64 glyphs still fit the local buffer; 65 give 130 and go to the heap. The product is 64-bit so
  // that a large count cannot wrap.
  if (2 * static_cast<uint64_t>(count) >= kFixedCodes) {
    codes = static_cast<WORD*>(CoreHeapAlloc(sizeof(WORD) * static_cast<size_t>(count)));
    if (codes == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
  }
  CodeKind kind = kCodes8;
  DWORD flags = 0;
  BOOL dbcs = FALSE;
  if (!tc.fDevice) {
    const FontRecord* r = tc.lpRecord;
    kind = r != nullptr && IsComposite(r) ? kCodesComposite : kCodes8;
    for (ULONG i = 0; i < count; ++i) {
      const ULONG g = GlyphIndexInFont(r, gp[i].hg);
      // The absent mark makes WriteRun show that run glyph by glyph.
      codes[i] = g == kAbsentGlyph ? kAbsentCode : static_cast<WORD>(g);
    }
  } else if (tc.fSubstituted && pwszOrg != nullptr) {
    for (ULONG i = 0; i < count; ++i) {
      CHAR c = 0;
      // Characters are converted one at a time so that codes[i] stays in step with gp[i]; a failed
      // conversion leaves code 0.
      WideCharToMultiByte(1252, 0, &pwszOrg[i], 1, &c, 1, nullptr, nullptr);
      codes[i] = static_cast<BYTE>(c);
    }
  } else {
    const DeviceFont* font = DeviceFontOf(pdev, tc.iDevFont);
    flags = font != nullptr ? font->dwFlags : 0;
    dbcs = font != nullptr && IsDbcsCharset(font->lpIfi->jWinCharSet);
    kind = dbcs ? kCodesDbcs : kCodes8;
    for (ULONG i = 0; i < count; ++i) {
      codes[i] = dbcs ? static_cast<WORD>(gp[i].hg & 0xFFFF) : static_cast<WORD>(gp[i].hg & 0xFF);
    }
  }

  // Runs: a double-byte printer font with a vertical or redefined variant changes its form between
  // double-byte and single-byte codes.
  const BOOL split = dbcs && (flags & 0x30) != 0;
  BOOL ok = TRUE;
  for (ULONG at = 0; at < count && ok;) {
    ULONG n = count - at;
    // When split, codes 0x8140 0x8141 0x41 make a run of two and a run of one; otherwise the batch
    // is one run.
    const BOOL high = codes[at] > 255;
    if (split) {
      n = 1;
      while (at + n < count && (codes[at + n] > 255) == high) ++n;
    }
    const BOOL vertical = split && high;
    if (vertical) {
      WritePrintf(pdev->out, " %s _SVF\n", tc.fItalic ? "true" : "false");
    } else if (tc.fItalic) {
      WriteString(pdev->out, " _SIF\n", kModePostScript);
    }
    ok = WriteRun(pdev, n, gp + at, codes + at, kind, flags, explicitPositions && n >= 1, tc);
    // Written even when WriteRun failed, under the same condition as the prefix, so that the two
    // stay paired.
    if (vertical || tc.fItalic) WriteString(pdev->out, " _RF\n", kModePostScript);
    at += n;
  }
  // A failed run ends the loop instead of returning, so a heap buffer is freed here on failure
  // too.
  if (codes != fixed) CoreHeapFree(codes);
  return ok;
}

}  // namespace velq::pscore
