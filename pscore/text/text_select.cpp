// The selection of a string's font: device fonts announced once, TrueType fonts downloaded, the
// re-encoded Latin-1 variant of a device font, and the "[matrix]/name MF" line.
#include <cstring>

#include "model/printerdata.h"
#include "platform/base/strings.h"
#include "platform/engine/engine.h"
#include "pscore/actions/resources_ids.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"
#include "pscore/text/bit_set.h"
#include "pscore/text/device_font_record.h"
#include "pscore/text/font_download.h"
#include "pscore/text/font_names.h"
#include "pscore/text/font_queries.h"
#include "pscore/text/text_output.h"

namespace velq::pscore {
namespace {

// TRUE keeps SelectFont from asking for the Latin-1 re-encoding and opens the way to its VF line
// instead.
BOOL IsDbcsCharset(BYTE charset) { return charset == 128 || charset == 129 || charset == 134 || charset == 136; }

// The list is keyed by the FONTOBJ's iUniq, not by the device font, and holds both fonts
// re-encoded to LATENC and double-byte fonts given a VF line.
BOOL IsReencoded(const PDEV* pdev, ULONG id) {
  for (const ReencodedFont* f = pdev->gs.lpReencodedFonts; f != nullptr; f = f->lpNext) {
    if (f->iFontId == id) return TRUE;
  }
  return FALSE;
}

// The list only grows in front, so that the levels saved below keep their own tail.
void AddReencoded(PDEV* pdev, ULONG id) {
  auto* node = static_cast<ReencodedFont*>(CoreHeapAlloc(sizeof(ReencodedFont)));
  // Without memory the id stays unlisted, so IsReencoded goes on answering FALSE for it.
  if (node == nullptr) return;
  node->iFontId = id;
  node->lpNext = pdev->gs.lpReencodedFonts;
  pdev->gs.lpReencodedFonts = node;
}

// Whether the device font is to be announced: once until the announced set is cleared.
BOOL AnnounceOnce(PDEV* pdev, ULONG iFace) {
  BYTE* set = pdev->gs.lpFontsAnnounced;
  // Faces count from 1 and bits from 0, so face 1 is bit 0. Without a set no font is announced.
  if (set == nullptr || TestBit(set, iFace - 1)) return FALSE;
  SetBit(set, iFace - 1);
  return TRUE;
}

void CopyName(CHAR* dst, const CHAR* src) {
  CopyStringA(dst, src, static_cast<INT>(kPSNameSize));
}

}  // namespace

// Writes the matrix and name from the graphics state, so lFontSize, xfFont and szCurrentFont must
// be up to date before the call.
void WriteFontSelection(PDEV* pdev, BOOL prefix, BOOL bold, BOOL bitmapFont, BOOL vertical) {
  GraphicsState& g = pdev->gs;
  CoreOutput& out = pdev->out;
  const INT res = UnitResolution(pdev);
  if (bitmapFont) {
    // The product is formed in 64 bits before the division: a size of 12 at resolution 600 gives
    // 7200 / 72 = 100.
    const int a = static_cast<int>(static_cast<int64_t>(g.lFontSize) * res / 72);
    WritePrintf(out, "[%f %f %f %f %f %f", a, 0, 0, -a, 0, 0);
  } else {
    // The matrix entries are passed as integers holding 256 times the value: an sEmHeight of 100
    // and an eM11 of 1.5 give 38400.
    const double em = static_cast<double>(g.sEmHeight) * 256.0;
    auto scaled = [em](FLOATL v) {
      const double x = static_cast<double>(v) * em;
      // The test is written in the negative so that NaN fails it too; converting such a value or
      // one outside the range of int would be undefined.
      if (!(x > -2147483647.0 && x < 2147483647.0)) return 0;
      return static_cast<int>(x);
    };
    WritePrintf(out, "[%f %f %f %f %f %f", scaled(g.xfFont.eM11), scaled(g.xfFont.eM12), -scaled(g.xfFont.eM21),
                -scaled(g.xfFont.eM22), 0, 0);
  }
  // An empty szCurrentFontPS means that the safe name has not been built since the font changed.
  if (g.szCurrentFontPS[0] == 0) {
    CopyName(g.szCurrentFontPS, g.szCurrentFont);
    MakeSafeName(g.szCurrentFontPS);
  }
  // The names must match those that the VF and reencode lines define: for a font Foo, the prefix
  // gives /_Foo and vertical gives /_Foo-V.
  WritePrintf(out, "]/%s%s%s MF\n", prefix || vertical ? "_" : "", g.szCurrentFontPS, vertical ? "-V" : "");
  if (bold) WritePrintf(out, "%f _sbld\n", static_cast<int>(static_cast<int64_t>(g.lFontSize) * res / 3000));
}

// Brings the interpreter to the string's font and fills in tc for WriteText. Device fonts are
// announced and named; other fonts are downloaded. The MF line is left out when the font is
// already current, and iFontId and fFontSubstituted then tell the next call what is selected.
BOOL SelectFont(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, TextContext& tc) {
  GraphicsState& g = pdev->gs;
  g.lFontSize = GetFontSize(pdev, pfo, &g.xfFont);
  // The id alone is not enough: the same TrueType font can go out downloaded in one call and
  // through a printer font in another.
  const BOOL current = g.iFontId == pfo->iUniq && g.fFontSubstituted == tc.fSubstituted;
  BOOL defined = FALSE;
  DWORD flags = 0;
  if (tc.fDevice) {
    const DeviceFont* font = DeviceFontOf(pdev, tc.iDevFont);
    if (font == nullptr) return FALSE;
    flags = font->dwFlags;
    if (!current) {
      if (AnnounceOnce(pdev, tc.iDevFont)) IncludeFont(pdev, font->szName);
      MarkDeviceFontUsed(pdev, tc.iDevFont);
      CopyName(g.szCurrentFont, font->szName);
      // Emptying the safe name makes the next user build it from the new font's name.
      g.szCurrentFontPS[0] = 0;
    }
    const IFIMETRICS* ifi = font->lpIfi;
    tc.fReencode = TRUE;
    // The family is the high half of the byte: 0x51 & 0xF0 is 0x50, FF_DECORATIVE. Codes of
    // decorative, symbol and double-byte fonts are not Latin-1, so LATENC would give wrong glyphs.
    if ((ifi->jWinPitchAndFamily & 0xF0) == FF_DECORATIVE || ifi->jWinCharSet == SYMBOL_CHARSET ||
        IsDbcsCharset(ifi->jWinCharSet)) {
      tc.fReencode = FALSE;
    }
    if (IsDbcsCharset(ifi->jWinCharSet) && (flags & (kDeviceFontRedefine | kDeviceFontVertical)) != 0 &&
        !IsReencoded(pdev, pfo->iUniq)) {
      if (g.szCurrentFontPS[0] == 0) {
        CopyName(g.szCurrentFontPS, g.szCurrentFont);
        MakeSafeName(g.szCurrentFontPS);
      }
      WritePrintf(pdev->out, "/_%s%s /%s VF\n", g.szCurrentFontPS, (flags & kDeviceFontVertical) != 0 ? "-V" : "",
                  g.szCurrentFontPS);
      // Listing the id keeps the VF line from being written again and makes prefix true below, so
      // that the underscored name is selected.
      AddReencoded(pdev, pfo->iUniq);
    }
  } else {
    const BOOL outlines = ChooseOutline(pdev, pfo);
    FontRecord* r = nullptr;
    if (!DownloadTrueTypeFont(pdev, pfo, pstro, outlines, &defined, &r)) return FALSE;
    tc.lpRecord = r;
    tc.fBitmapFont = (r->flFlags & kRecordBitmap) != 0 ? TRUE : FALSE;
    // A bitmap font is selected upright and advances along x: on a turned, slanted or mirrored
    // baseline every glyph is placed where GDI put it.
    const XFORML& x = g.xfFont;
    tc.fPlaceAll = tc.fBitmapFont && !(x.eM12 == 0 && x.eM21 == 0 && x.eM11 > 0 && x.eM22 > 0);
    // A composite font whose first base font has not been made yet is not selected: its glyphs all
    // go out as bitmaps.
    if (IsComposite(r) && !r->fCompositeDefined) return TRUE;
  }
  // A font that is current is still selected again when the download reported a definition through
  // defined.
  if (current && !defined) return TRUE;
  const BOOL prefix = tc.fDevice && (IsReencoded(pdev, pfo->iUniq) || (flags & 0x30) != 0);
  WriteFontSelection(pdev, prefix, tc.fDevice && tc.fBold, tc.fBitmapFont, (flags & kDeviceFontVertical) != 0);
  g.iFontId = pfo->iUniq;
  g.fFontSubstituted = tc.fSubstituted;
  return TRUE;
}

// Runs after SelectFont, whose tc and iFontId it relies on. The font is left alone until a string
// has a code outside 0x20 to 0x7E; then the Latin-1 variant is defined, selected and listed.
void ReencodeIfNeeded(PDEV* pdev, FONTOBJ* pfo, const GLYPHPOS* gp, ULONG count, TextContext& tc,
                      const WCHAR* pwszOrg) {
  if (!tc.fDevice || !tc.fReencode) return;
  BOOL needed = FALSE;
  for (ULONG i = 0; i < count && !needed; ++i) {
    BYTE b = static_cast<BYTE>(gp[i].hg & 0xFF);
    // A substituted font is addressed by character, not by TrueType glyph handle, so the code
    // comes from the text: U+00E9 gives 0xE9 and needs the re-encoding.
    if (tc.fSubstituted && pwszOrg != nullptr) {
      CHAR c = 0;
      WideCharToMultiByte(1252, 0, &pwszOrg[i], 1, &c, 1, nullptr, nullptr);
      b = static_cast<BYTE>(c);
    }
    if (b < 0x20 || b > 0x7E) needed = TRUE;
  }
  if (!needed) return;
  GraphicsState& g = pdev->gs;
  // The LATENC line below needs the resource, so it goes out first, once as long as the state
  // keeps this flag.
  if ((g.fGState & kGStateReencodeSent) == 0) {
    SendPSResource(pdev, PSRES_REENCODE);
    g.fGState |= kGStateReencodeSent;
  }
  if (IsReencoded(pdev, g.iFontId)) return;
  if (g.szCurrentFontPS[0] == 0) {
    CopyName(g.szCurrentFontPS, g.szCurrentFont);
    MakeSafeName(g.szCurrentFontPS);
  }
  WritePrintf(pdev->out, "LATENC /_%s /%s reencode\n", g.szCurrentFontPS, g.szCurrentFontPS);
  g.lFontSize = GetFontSize(pdev, pfo, &g.xfFont);
  WriteFontSelection(pdev, TRUE, tc.fBold, FALSE, FALSE);
  AddReencoded(pdev, g.iFontId);
}

}  // namespace velq::pscore
