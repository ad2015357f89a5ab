// Composite fonts: slots in the order glyphs are first sent, base fonts of 250 slots at codes
// 4-253, and the Type 0 font over them from PostScript resource 11.
#include <cstring>

#include "model/setting_ids.h"
#include "pscore/actions/option_access.h"
#include "pscore/actions/resources_ids.h"
#include "pscore/output/formatter.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"
#include "pscore/text/bit_set.h"
#include "pscore/text/font_download.h"
#include "pscore/text/font_names.h"

namespace velq::pscore {
namespace {

struct CountState {
  FontRecord* r;
  BYTE* seen;
  ULONG cNew;   // distinct glyphs of the string that the printer lacks
  INT cBases;   // base fonts their slots open
};

BOOL CountVisit(void* context, const GLYPHPOS& gp) {
  auto& s = *static_cast<CountState*>(context);
  const HGLYPH hg = gp.hg;
  if (hg >= s.r->cGlyphs || TestBit(s.r->lpSentGlyphs, static_cast<DWORD>(hg)) ||
      TestBit(s.seen, static_cast<DWORD>(hg))) {
    return TRUE;
  }
  SetBit(s.seen, static_cast<DWORD>(hg));
  const ULONG slot = s.r->wNextSlot + s.cNew++;
  if (slot < kMaxSlots && slot % kGlyphsPerBaseFont == 0) s.cBases += 1;
  return TRUE;
}

}  // namespace

WORD RenumberGlyph(FontRecord* r, HGLYPH hg) {
  if (r->lpSlots == nullptr || hg >= r->cGlyphs) return kNoSlot;
  if (r->lpSlots[hg] == kNoSlot && r->wNextSlot < kMaxSlots) r->lpSlots[hg] = r->wNextSlot++;
  return r->lpSlots[hg];
}

void BaseFontName(const FontRecord* r, INT k, CHAR* name) {
  std::memcpy(name, r->szName, kFontNameSize);
  name[kFontNameSize - 1] = 0;
  AppendBaseFontSuffix(name, kFontNameSize, k * static_cast<INT>(kGlyphsPerBaseFont));
}

INT CountNewBaseFonts(PDEV* pdev, FontRecord* r, STROBJ* pstro) {
  if (GetSetting(Settings(pdev), velq::model::setting::fDownloadingFont) != 0) {
    const INT all = static_cast<INT>(r->cGlyphs / kGlyphsPerBaseFont + 1);
    const INT capped = all > 256 ? 256 : all;
    return capped > r->cBaseFonts ? capped - r->cBaseFonts : 0;
  }
  if (pstro == nullptr) return 0;
  CountState s{r, CreateBitSet(r->cGlyphs), 0, 0};
  if (s.seen == nullptr) return 0;
  ForEachGlyph(pstro, &s, &CountVisit);
  CoreHeapFree(s.seen);
  return s.cBases;
}

BOOL WriteCompositeFont(PDEV* pdev, const FontRecord* r) {
  DWORD length = 0;
  const CHAR* text = FindPSResource(pdev, PSRES_COMPOSITE, &length);
  if (text == nullptr || length == 0) return FALSE;
  // The resource is a format; it is copied so that it ends.
  auto* format = static_cast<CHAR*>(CoreHeapAlloc(static_cast<size_t>(length) + 1));
  if (format == nullptr) return FALSE;
  std::memcpy(format, text, length);
  format[length] = 0;
  // Base fonts past 255 cannot be addressed by the escape byte.
  const ULONG all = r->cGlyphs / kGlyphsPerBaseFont + 1;
  const int bases = static_cast<int>(all > 256 ? 256 : all);
  CHAR base0[kFontNameSize];
  BaseFontName(r, 0, base0);
  const size_t size = FormatString(nullptr, 0, format, r->szName, bases, r->szName, base0) + 1;
  auto* body = static_cast<CHAR*>(CoreHeapAlloc(size));
  BOOL ok = body != nullptr;
  if (ok) {
    FormatString(body, size, format, r->szName, bases, r->szName, base0);
    ok = WriteBytes(pdev->out, body, static_cast<DWORD>(size - 1), kModePostScript);
  }
  CoreHeapFree(body);
  CoreHeapFree(format);
  return ok;
}

}  // namespace velq::pscore
