// Type 42 fonts of TrueType files: the header and sfnts of a font or base font, glyph data sent
// into the glyf strings (components first, bounded), glyphs entered at their codes, and the
// redefinition that makes added glyphs visible.
#include "pscore/text/font_type42.h"

#include <cstdint>
#include <cstring>

#include "pscore/actions/resources_ids.h"
#include "pscore/output/filter_stack.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"
#include "pscore/text/bit_set.h"
#include "pscore/text/font_download.h"
#include "pscore/text/glyf_walk.h"
#include "pscore/text/standard_names.h"

namespace velq::pscore {
namespace {

// One PostScript string of bytes in the job's text encoding, with a zero pad byte when asked.
BOOL WriteDataString(PDEV* pdev, const BYTE* data, DWORD length, BOOL pad) {
  CoreOutput& out = pdev->out;
  const BOOL a85 = pdev->fAscii85Text;
  WriteString(out, a85 ? "<~" : "<", kModePostScript);
  FilterNode* mark = nullptr;
  if (!PushFilter(out, a85 ? kFilterAscii85 : kFilterAsciiHex, nullptr, &mark)) return FALSE;
  BOOL ok = WriteBytes(out, data, length, kModePostScript);
  if (pad) {
    const BYTE zero = 0;
    ok = WriteBytes(out, &zero, 1, kModePostScript) && ok;
  }
  if (!PopFiltersTo(out, mark)) ok = FALSE;
  return ok;
}

DWORD Padded(DWORD n) { return (n + 3) & ~DWORD{3}; }

INT BaseNumber(const FontRecord* r) { return IsComposite(r) ? r->wNextSlot / static_cast<INT>(kGlyphsPerBaseFont) : 0; }

// Output held back: while a definition is written it collects in a pool buffer in place of the
// filter stack, and reaches the stack whole when all of it could be written, or not at all. So a
// font header or a glyph entry that fails part-way (no encoder to be had from the pool, say)
// leaves nothing behind that a later definition would follow.
constexpr uint64_t kHeldLimit = 256ull << 20;

struct HeldOutput {
  BYTE* data;
  uint64_t size;
  uint64_t capacity;
  BOOL failed;
};

BOOL HeldWrite(CoreOutput*, FilterNode* node, const BYTE* data, DWORD length) {
  auto* h = static_cast<HeldOutput*>(node->state);
  if (h->failed) return FALSE;
  const uint64_t need = h->size + length;
  if (need > kHeldLimit) {
    h->failed = TRUE;
    return FALSE;
  }
  if (need > h->capacity) {
    uint64_t capacity = h->capacity < 4096 ? 4096 : h->capacity * 2;
    if (capacity < need) capacity = need;
    if (capacity > kHeldLimit) capacity = kHeldLimit;
    void* grown = CoreHeapRealloc(h->data, static_cast<size_t>(capacity));
    if (grown == nullptr) {
      h->failed = TRUE;
      return FALSE;
    }
    h->data = static_cast<BYTE*>(grown);
    h->capacity = capacity;
  }
  if (length > 0) std::memcpy(h->data + h->size, data, length);
  h->size = need;
  return TRUE;
}

// Runs write() with the output held; TRUE when it succeeded and its bytes went down the stack.
// The page is started and the PostScript mode entered first, on the real stack.
template <typename Write>
BOOL WriteWhole(PDEV* pdev, Write write) {
  CoreOutput& out = pdev->out;
  if (!WriteBytes(out, "", 0, kModePostScript)) return FALSE;
  HeldOutput held{nullptr, 0, 0, FALSE};
  FilterNode stand{kFilterSink, nullptr, HeldWrite, nullptr, nullptr, nullptr, &held};
  FilterNode* top = out.lpFilterTop;
  out.lpFilterTop = &stand;
  BOOL ok = write();
  if (out.lpFilterTop != &stand) {  // an encoder left on the stand-in: closed, and nothing sent
    PopFiltersTo(out, &stand);
    ok = FALSE;
  }
  out.lpFilterTop = top;
  ok = ok && !held.failed;
  for (uint64_t at = 0; ok && at < held.size;) {
    const uint64_t n = held.size - at < 0x10000000 ? held.size - at : 0x10000000;
    ok = WriteBytes(out, held.data + at, static_cast<DWORD>(n), kModePostScript);
    at += n;
  }
  CoreHeapFree(held.data);
  return ok;
}

// The sfnts: the directory, each table in strings of at most 32768 bytes, glyf as empty strings
// that AddGlyf fills. Base fonts after the first share the first one's.
BOOL WriteSfnts(PDEV* pdev, const FontRecord* r, TrueTypeInfo* info) {
  CoreOutput& out = pdev->out;
  if (BaseNumber(r) != 0) {
    CHAR base0[kFontNameSize];
    BaseFontName(r, 0, base0);
    WritePrintf(out, "/sfnts %s /sfnts get def", base0);
    return TRUE;
  }
  WriteString(out, "/sfnts [\n", kModePostScript);
  BOOL ok = WriteDataString(pdev, info->lpDirectory, info->cbDirectory, FALSE);
  WriteString(out, "\n", kModePostScript);
  INT string = 1;
  for (INT i = 0; ok && i < info->cTablesSent; ++i) {
    if (i == info->iGlyf) {
      info->iFirstGlyfString = string;
      WriteString(out, "[\n", kModePostScript);
      for (DWORD k = 0; k < info->cGlyfStrings; ++k) {
        WritePrintf(out, "%u\n", static_cast<int>(info->lpGlyfStarts[k + 1] - info->lpGlyfStarts[k] + 1));
      }
      WriteString(out, "] {string} forall\n", kModePostScript);
      string += static_cast<INT>(info->cGlyfStrings);
      continue;
    }
    const DWORD size = Padded(info->cbTables[i]);
    for (DWORD at = 0; ok && at < size; at += kTableStringLimit) {
      const DWORD n = size - at < kTableStringLimit ? size - at : kTableStringLimit;
      ok = WriteDataString(pdev, info->lpTables[i] + at, n, TRUE);
      WriteString(out, "\n", kModePostScript);
      string += 1;
    }
  }
  WriteString(out, "] def", kModePostScript);
  return ok;
}

struct GlyfSend {
  PDEV* pdev;
  const FontRecord* r;
  const TrueTypeInfo* info;
};

// A glyph's data into its glyf string of base font 0, written whole or not at all.
BOOL SendGlyf(void* context, DWORD glyph, const BYTE* data, DWORD length) {
  const auto& s = *static_cast<GlyfSend*>(context);
  DWORD string = 0, offset = 0;
  if (!GlyfStringOf(s.info, glyph, &string, &offset)) return FALSE;
  CHAR base0[kFontNameSize];
  if (IsComposite(s.r)) {
    BaseFontName(s.r, 0, base0);
  } else {
    std::memcpy(base0, s.r->szName, kFontNameSize);
  }
  PDEV* pdev = s.pdev;
  CoreOutput& out = pdev->out;
  const INT first = s.info->iFirstGlyfString;
  return WriteWhole(pdev, [&]() -> BOOL {
    BOOL w = WritePrintf(out, "%u\n", static_cast<int>(offset)) >= 0;
    w = w && WriteDataString(pdev, data, length, FALSE);
    return w && WritePrintf(out, " %u %s AddGlyf\n", static_cast<int>(first + string), base0) >= 0;
  });
}

// PostScript resource 10, once until the page-level restore removes it.
BOOL SendType42Procedures(PDEV* pdev) {
  CoreOutput& out = pdev->out;
  if ((out.dwJobFlags & kJobProcsetType42) != 0) return TRUE;
  if (!SendPSResource(pdev, PSRES_TYPE42)) return FALSE;
  out.dwJobFlags |= kJobProcsetType42;
  return TRUE;
}

}  // namespace

BOOL AddGlyf(PDEV* pdev, const FontRecord* r, TrueTypeInfo* info, DWORD glyph) {
  if (info == nullptr || !info->fParsed) return FALSE;
  GlyfSend send{pdev, r, info};
  return WalkGlyf(info, glyph, &send, &SendGlyf);
}

BOOL WriteType42Header(PDEV* pdev, FONTOBJ* pfo, const FontRecord* r, const TrueTypeInfo* info, const CHAR* name) {
  CoreOutput& out = pdev->out;
  if ((out.dwJobFlags & kJobCheck42Written) == 0) {
    WriteString(out, "Check42\n", kModePostScript);
    out.dwJobFlags |= kJobCheck42Written;
  }
  const int em = info->wUnitsPerEm;
  WritePrintf(out, "/%s dup 13 dict dup begin\n", name);
  WritePrintf(out, "/FontName (%s) def\n", name);
  WriteString(out, "/FontType 42 def\n", kModePostScript);
  WritePrintf(out, "/FontMatrix [1 0 0.%d 1 0 0] def\n", (pfo->flFontType & FO_SIM_ITALIC) != 0 ? 375 : 0);
  WriteString(out, "/PaintType 0 def\n", kModePostScript);
  WritePrintf(out, "/FontBBox [%d %d div %d %d div %d %d div %d %d div] def\n", info->xMin, em, info->yMin, em,
              info->xMax, em, info->yMax, em);
  WriteString(out, "/FontInfo 2 dict def\n", kModePostScript);
  WritePrintf(out, "FontInfo /UnderlinePosition %d %d div put\n", info->sUnderlinePosition, em);
  WritePrintf(out, "FontInfo /UnderlineThickness %d %d div put\n", info->sUnderlineThickness, em);
  WritePrintf(out, "/UnderlinePosition %d %d div def\n", info->sUnderlinePosition, em);
  WritePrintf(out, "/UnderlineThickness %d %d div def\n", info->sUnderlineThickness, em);
  // The glyphs are entered at their codes by AddChar, named by LATENC or by /G and their code.
  if (UsesStandardNames(pdev, r, info->jWinCharSet)) {
    WriteString(out,
                "/Encoding 256 array def 0 1 255 { Encoding exch dup LATENC exch 1 add get dup 0 eq { pop /.notdef } if "
                "put }for\n",
                kModePostScript);
  } else {
    WriteString(out, "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for def\n", kModePostScript);
  }
  WriteString(out, "/CharStrings 256 dict dup begin /.notdef 0 def\n", kModePostScript);
  return WriteString(out, "end def\n", kModePostScript);
}

BOOL DownloadType42(PDEV* pdev, FONTOBJ* pfo, FontRecord* r, const CHAR* name) {
  if (r->lpTTInfo == nullptr) {
    auto* info = static_cast<TrueTypeInfo*>(CoreHeapAlloc(sizeof(TrueTypeInfo)));
    if (info == nullptr) return FALSE;
    InitTrueTypeInfo(info);
    r->lpTTInfo = info;
    if (!ParseTrueTypeFont(pdev, pfo, nullptr, info)) {
      FreeTrueTypeInfo(info);
      r->lpTTInfo = nullptr;
      return FALSE;
    }
    std::memcpy(info->szFontName, r->szName, sizeof info->szFontName);
    info->szFontName[sizeof info->szFontName - 1] = 0;
  }
  TrueTypeInfo* info = r->lpTTInfo;
  CoreOutput& out = pdev->out;
  if (!SendType42Procedures(pdev)) {
    FreeTrueTypeInfo(info);
    r->lpTTInfo = nullptr;
    return FALSE;
  }
  // The header goes out whole or not at all; the Check42 it writes first counts only then.
  const DWORD check42 = out.dwJobFlags & kJobCheck42Written;
  const BOOL ok = WriteWhole(pdev, [&]() -> BOOL {
    const BOOL w = WriteType42Header(pdev, pfo, r, info, name) && WriteSfnts(pdev, r, info);
    return WriteString(out, " end dup 3 1 roll def 13 dict copy definefont pop\n", kModePostScript) && w;
  });
  if (ok) AddGlyf(pdev, r, info, 0);
  // A glyph map's glyphs at their codes (handles past the font are skipped by AddChar).
  for (ULONG code = 1; ok && !r->fIdentity && r->lpGlyphs != nullptr && code < r->cGlyphs && code < 255; ++code) {
    AddChar(pdev, r, r->lpGlyphs[code], code, 0, TRUE, name);
  }
  if (!ok) {
    out.dwJobFlags = (out.dwJobFlags & ~kJobCheck42Written) | check42;
    FreeTrueTypeInfo(info);
    r->lpTTInfo = nullptr;
    return FALSE;
  }
  r->fType42 = TRUE;
  return TRUE;
}

BOOL AddChar(PDEV* pdev, const FontRecord* r, HGLYPH hg, ULONG code, WCHAR ch, BOOL glyphIndexText, const CHAR* name) {
  TrueTypeInfo* info = r->lpTTInfo;
  if (info == nullptr || !info->fParsed) return FALSE;
  DWORD glyph = static_cast<DWORD>(hg);
  if (!glyphIndexText && ch != 0) {
    const WORD mapped = CmapGlyph(info, ch);
    if (mapped != 0) glyph = mapped;
  }
  if (glyph >= info->cGlyphs) return FALSE;
  if (!TestBit(info->lpSentGlyfs, glyph) && !AddGlyf(pdev, r, info, glyph)) return FALSE;
  if (glyph == 0) return TRUE;
  const int c = static_cast<int>(code);
  if (UsesStandardNames(pdev, r, info->jWinCharSet)) {
    WritePrintf(pdev->out, "/%s %d %l %s AddChar\n", StandardGlyphName(code), static_cast<int>(glyph), c, name);
  } else {
    WritePrintf(pdev->out, "/G%X %d %l %s AddChar\n", c, static_cast<int>(glyph), c, name);
  }
  return TRUE;
}

void EndType42Definition(PDEV* pdev, const FontRecord* r, const CHAR* name, BOOL newFont, INT k) {
  if (newFont) return;
  CoreOutput& out = pdev->out;
  WritePrintf(out, " /%s %s RedefineFont\n", name, name);
  if (IsComposite(r) && r->fCompositeDefined) {
    WritePrintf(out, "/%s $origff begin FDepVector %d /%s $origff put end\n", r->szName, k, name);
    WritePrintf(out, "/%s %s 1 index undefinefont 10 dict copy definefont pop\n", r->szName, r->szName);
  }
}

}  // namespace velq::pscore
