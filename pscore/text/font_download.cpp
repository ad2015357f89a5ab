// The download of TrueType fonts for text: records, the budget, the format choice, the frame of
// a definition (brackets, headers, glyphs, the end) and the composite wrapper.
#include "pscore/text/font_download.h"

#include <cstring>

#include "model/printerdata.h"
#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "pscore/actions/model_readers.h"
#include "pscore/actions/option_access.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"
#include "pscore/text/bit_set.h"
#include "pscore/text/font_names.h"
#include "pscore/text/font_type1.h"
#include "pscore/text/font_type42.h"

namespace velq::pscore {
namespace {

namespace setting = velq::model::setting;

BOOL DownloadingFont(PDEV* pdev) { return GetSetting(Settings(pdev), setting::fDownloadingFont) != 0 ? TRUE : FALSE; }

BOOL IsBitmapRecord(const FontRecord* r) { return (r->flFlags & kRecordBitmap) != 0 ? TRUE : FALSE; }

// Type 42 is wanted for an outline font when the model allows it and the job asks for a format
// other than 0.
BOOL ChooseType42(PDEV* pdev) {
  const PSL2DATA* p = CorePSL2Data(pdev->header.lpMCB);
  if (p == nullptr || (p->dwFlags & PSL2_FLAG_TYPE42) == 0) return FALSE;
  return GetSetting(Settings(pdev), setting::iDownloadFontFmt) != 0 ? TRUE : FALSE;
}

// The end of a definition (of base font k of a composite font): for a Type 3 font "end", and for
// a new font its definefont; for Type 42 glyphs added to a font, its redefinition.
void EndFontDefinition(PDEV* pdev, const FontRecord* r, const CHAR* name, BOOL newFont, INT k) {
  if (r->fType42) {
    EndType42Definition(pdev, r, name, newFont, k);
    return;
  }
  if (!IsBitmapRecord(r)) {
    EndType1Definition(pdev, newFont);
    return;
  }
  WriteString(pdev->out, "end\n", kModePostScript);
  if (newFont) WritePrintf(pdev->out, "/%s exch definefont pop\n", name);
}

// The bracket that adds glyphs to a font already defined.
void OpenBracket(PDEV* pdev, const FontRecord* r, const CHAR* name) {
  if (r->fType42) {
    BeginFont(pdev, name);
    return;
  }
  if (!IsBitmapRecord(r)) {
    OpenType1Bracket(pdev, name);
    return;
  }
  BeginFont(pdev, name);
  WritePrintf(pdev->out, "/%s $origff begin\n", name);
}

// The header of a new font (or base font) in the record's format. A font that was to be Type 42
// and cannot be (its file does not parse) goes out as Type 1, and so do its later base fonts.
BOOL WriteHeader(PDEV* pdev, FONTOBJ* pfo, FontRecord* r, const CHAR* name) {
  if (IsBitmapRecord(r)) return WriteType3Header(pdev, pfo, r, name);
  if (r->fType42 || (r->flFlags & kRecordType42) != 0) {
    if (DownloadType42(pdev, pfo, r, name)) return TRUE;
    if (r->fType42) return FALSE;
    r->flFlags &= ~kRecordType42;
  }
  return WriteType1Header(pdev, pfo, r, name);
}

struct AddState {
  PDEV* pdev;
  FONTOBJ* pfo;
  FontRecord* r;
  BOOL fNewFont;  // the font (not a composite) was created by this call: its dictionary is open
  BOOL fBracket;
  BOOL fAdded;
  INT iBracketBase;  // the base font the open bracket adds to
  ULONG iPosition;   // the position in the string of the glyph visited
  STROBJ* pstro;
  CHAR szBracket[kFontNameSize];
};

// The text's character at the visited position, for the cmap of a Type 42 font.
WCHAR CharacterAt(const AddState& s) {
  const STROBJ* so = s.pstro;
  if (so == nullptr || so->pwszOrg == nullptr || s.iPosition >= so->cGlyphs) return 0;
  return so->pwszOrg[s.iPosition];
}

BOOL AddOne(AddState& s, HGLYPH hg) {
  FontRecord* r = s.r;
  if (hg >= r->cGlyphs || TestBit(r->lpSentGlyphs, static_cast<DWORD>(hg))) return TRUE;
  const BOOL composite = IsComposite(r);
  if (composite && r->wNextSlot >= kMaxSlots) return TRUE;  // no base font can address it
  if (!s.fBracket && (composite || !s.fNewFont)) {
    s.iBracketBase = composite ? r->wNextSlot / static_cast<INT>(kGlyphsPerBaseFont) : 0;
    if (composite) {
      BaseFontName(r, s.iBracketBase, s.szBracket);
    } else {
      std::memcpy(s.szBracket, r->szName, kFontNameSize);
    }
    OpenBracket(s.pdev, r, s.szBracket);
    s.fBracket = TRUE;
  }
  ULONG code = static_cast<ULONG>(hg);
  if (composite) code = RenumberGlyph(r, hg) % kGlyphsPerBaseFont + kFirstBaseCode;
  // A glyph whose bitmap or outline cannot be had is left out; it counts as sent all the same, so
  // that it takes one slot only.
  if (IsBitmapRecord(r)) {
    WriteType3Glyph(s.pdev, s.pfo, r, hg, code);
  } else if (r->fType42) {
    const BOOL glyphIndex = s.pstro == nullptr || (s.pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0 ? TRUE : FALSE;
    AddChar(s.pdev, r, hg, code, glyphIndex ? 0 : CharacterAt(s), glyphIndex, s.fBracket ? s.szBracket : r->szName);
  } else {
    WriteType1Glyph(s.pdev, s.pfo, r, hg, code);
  }
  SetBit(r->lpSentGlyphs, static_cast<DWORD>(hg));
  s.fAdded = TRUE;
  if (composite && s.fBracket && r->wNextSlot % kGlyphsPerBaseFont == 0) {
    EndFontDefinition(s.pdev, r, s.szBracket, FALSE, s.iBracketBase);
    EndFont(s.pdev);
    s.fBracket = FALSE;
  }
  return TRUE;
}

BOOL AddVisit(void* context, const GLYPHPOS& gp) {
  auto& s = *static_cast<AddState*>(context);
  const BOOL ok = AddOne(s, gp.hg);
  s.iPosition += 1;
  return ok;
}

// The glyphs of the string (every glyph while a font is being downloaded) that the printer lacks.
void AddGlyphs(AddState& s, STROBJ* pstro) {
  if (DownloadingFont(s.pdev)) {
    for (ULONG g = 0; g < s.r->cGlyphs; ++g) AddOne(s, g);
    return;
  }
  if (pstro != nullptr) ForEachGlyph(pstro, &s, &AddVisit);
}

// Fills a reserved record for the realisation; FALSE (the record given back) without glyphs or
// pool room.
BOOL FillRecord(PDEV* pdev, FONTOBJ* pfo, FontRecord* r, BOOL bitmap) {
  r->iUniq = pfo->iUniq;
  r->iTTUniq = static_cast<ULONG>(pfo->iTTUniq);
  r->flFlags = (pfo->flFontType & kRecordSimulations) | (bitmap ? kRecordBitmap : 0);
  if (!bitmap && ChooseType42(pdev)) r->flFlags |= kRecordType42;
  r->lFontSize = pdev->gs.lFontSize;
  r->cGlyphs = FONTOBJ_cGetAllGlyphHandles(pfo, nullptr);
  if (r->cGlyphs == 0) return FALSE;
  r->lpGlyphs = static_cast<ULONG*>(CoreHeapAlloc(sizeof(ULONG) * static_cast<size_t>(r->cGlyphs)));
  r->lpSentGlyphs = CreateBitSet(r->cGlyphs);
  if (r->lpGlyphs == nullptr || r->lpSentGlyphs == nullptr) return FALSE;
  for (ULONG g = 0; g < r->cGlyphs; ++g) r->lpGlyphs[g] = g;
  r->fIdentity = TRUE;
  if (r->cGlyphs > kGlyphsPerBaseFont) {
    r->lpSlots = static_cast<WORD*>(CoreHeapAlloc(sizeof(WORD) * static_cast<size_t>(r->cGlyphs)));
    if (r->lpSlots == nullptr) return FALSE;
    for (ULONG g = 0; g < r->cGlyphs; ++g) r->lpSlots[g] = kNoSlot;
  }
  return TRUE;
}

void GiveBackRecord(PDEV* pdev, FontRecord* r) {
  CoreHeapFree(r->lpGlyphs);
  CoreHeapFree(r->lpSentGlyphs);
  CoreHeapFree(r->lpSlots);
  FreeTrueTypeInfo(r->lpTTInfo);
  *r = FontRecord{};
  if (pdev->cFontRecords > 0 && r == &pdev->lpFontRecords[pdev->cFontRecords - 1]) pdev->cFontRecords -= 1;
}

void CurrentFontName(PDEV* pdev, const CHAR* name) {
  CopyStringA(pdev->gs.szCurrentFont, name, static_cast<INT>(sizeof pdev->gs.szCurrentFont));
  pdev->gs.szCurrentFontPS[0] = 0;
}

}  // namespace

void BeginFont(PDEV* pdev, const CHAR* name) {
  if (!DownloadingFont(pdev)) WritePrintf(pdev->out, "/%s addfontnm true setglobal", name);
  WritePrintf(pdev->out, "\n%%%%BeginFont: %s\n", name);
}

void EndFont(PDEV* pdev) {
  WriteString(pdev->out, "%%EndFont\n", kModePostScript);
  if (!DownloadingFont(pdev)) WriteString(pdev->out, "false setglobal\n", kModePostScript);
}

void IncludeFont(PDEV* pdev, const CHAR* name) { WritePrintf(pdev->out, "%%%%IncludeFont: %s\n", name); }

BOOL ChooseOutline(PDEV* pdev, FONTOBJ* pfo) {
  if (pfo == nullptr || (pfo->flFontType & TRUETYPE_FONTTYPE) == 0 || (pfo->flFontType & DEVICE_FONTTYPE) != 0) {
    return FALSE;
  }
  if (pdev->iFontLowerLimit < 0) {
    const FontThresholds t = GetFontThresholds(Settings(pdev), pdev->iResolution);
    pdev->iFontLowerLimit = t.lowerLimit < 0 ? 0 : t.lowerLimit;
    pdev->iFontUpperLimit = t.upperLimit;
    pdev->iFontFormat2Switch = t.format2Switch;
    pdev->iEmLimit = t.emLimit;
  }
  const LONG size = pdev->gs.lFontSize >> 8;
  switch (GetSetting(Settings(pdev), setting::iDownloadFontFmt)) {
    case 1:
    case 3:
      return size > pdev->iFontUpperLimit ? TRUE : FALSE;
    case 2:
      if (pdev->iFontFormat2Switch == 0) return TRUE;
      [[fallthrough]];
    default:
      return size < pdev->iFontLowerLimit ? FALSE : TRUE;
  }
}

FontRecord* FindFontRecord(PDEV* pdev, FONTOBJ* pfo, BOOL outlines) {
  for (INT i = 0; pdev->lpFontRecords != nullptr && i < pdev->cFontRecords; ++i) {
    FontRecord* r = &pdev->lpFontRecords[i];
    if (((r->flFlags & kRecordBitmap) != 0) == (outlines != FALSE)) continue;
    if (r->iUniq == pfo->iUniq) return r;
    if (outlines && r->iTTUniq == static_cast<ULONG>(pfo->iTTUniq) &&
        (r->flFlags & kRecordSimulations) == (pfo->flFontType & kRecordSimulations)) {
      return r;
    }
  }
  return nullptr;
}

FontRecord* ReserveFontRecord(PDEV* pdev, FONTOBJ*, DWORD fileSize) {
  if (pdev->lpFontRecords == nullptr) return nullptr;
  const uint64_t wanted = static_cast<uint64_t>(pdev->cbFontsUsed) + fileSize;
  if (pdev->cFontRecords > 0 && (pdev->cFontRecords >= pdev->cFontRecordsMax || wanted > pdev->cbFontBudget)) {
    WriteString(pdev->out, "flushfonts\n", kModePostScript);
    ClearFontRecords(pdev);
  }
  if (pdev->cFontRecords >= pdev->cFontRecordsMax) return nullptr;
  FontRecord* r = &pdev->lpFontRecords[pdev->cFontRecords++];
  *r = FontRecord{};
  const uint64_t used = static_cast<uint64_t>(pdev->cbFontsUsed) + fileSize;
  pdev->cbFontsUsed = used > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(used);
  return r;
}

ULONG GlyphIndexInFont(const FontRecord* r, HGLYPH hg) {
  if (r == nullptr || hg >= r->cGlyphs || !TestBit(r->lpSentGlyphs, static_cast<DWORD>(hg))) return kAbsentGlyph;
  if (!IsComposite(r)) return static_cast<ULONG>(hg);
  const WORD slot = r->lpSlots != nullptr ? r->lpSlots[hg] : kNoSlot;
  return slot == kNoSlot ? kAbsentGlyph : slot;
}

BOOL ForEachGlyph(STROBJ* pstro, void* context, PFN_GLYPHVISIT visit) {
  if (pstro->pgp != nullptr) {
    for (ULONG i = 0; i < pstro->cGlyphs; ++i) {
      if (!visit(context, pstro->pgp[i])) return FALSE;
    }
    return TRUE;
  }
  STROBJ_vEnumStart(pstro);
  BOOL more = TRUE;
  while (more) {
    ULONG count = 0;
    GLYPHPOS* gp = nullptr;
    more = STROBJ_bEnum(pstro, &count, &gp);
    for (ULONG i = 0; gp != nullptr && i < count; ++i) {
      if (!visit(context, gp[i])) return FALSE;
    }
    if (count == 0) break;
  }
  return TRUE;
}

BOOL DownloadTrueTypeFont(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, BOOL outlines, BOOL* redefined,
                          FontRecord** record) {
  *redefined = FALSE;
  *record = nullptr;
  if (FONTOBJ_pifi(pfo) == nullptr || FONTOBJ_pxoGetXform(pfo) == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BOOL asOutlines = outlines;
  CoreOutput& out = pdev->out;
  const BOOL tokens = out.fBinaryTokensPage;
  out.fBinaryTokensPage = FALSE;

  FontRecord* r = FindFontRecord(pdev, pfo, asOutlines);
  BOOL newFont = FALSE;
  if (r == nullptr) {
    ULONG fileSize = 0;
    FONTOBJ_pvTrueTypeFontFile(pfo, &fileSize);
    r = ReserveFontRecord(pdev, pfo, fileSize);
    if (r == nullptr || !FillRecord(pdev, pfo, r, !asOutlines) ||
        !GenerateFontName(pdev, pfo, FALSE, TRUE, r->szName, sizeof r->szName) || !AddSuppliedFont(pdev, r->szName)) {
      if (r != nullptr) GiveBackRecord(pdev, r);
      out.fBinaryTokensPage = tokens;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    newFont = TRUE;
    if (!IsComposite(r)) {
      BeginFont(pdev, r->szName);
      WriteHeader(pdev, pfo, r, r->szName);
    }
  }
  CurrentFontName(pdev, r->szName);

  const BOOL composite = IsComposite(r);
  const INT firstNew = r->cBaseFonts;
  INT newBases = 0;
  CHAR base[kFontNameSize];
  if (composite) {
    newBases = CountNewBaseFonts(pdev, r, pstro);
    const WORD next = r->wNextSlot;
    for (INT k = firstNew; k < firstNew + newBases; ++k) {
      r->wNextSlot = static_cast<WORD>(k * static_cast<INT>(kGlyphsPerBaseFont));
      BaseFontName(r, k, base);
      BeginFont(pdev, base);
      WriteHeader(pdev, pfo, r, base);
      r->cBaseFonts = k + 1;
      EndFontDefinition(pdev, r, base, TRUE, k);
      EndFont(pdev);
    }
    r->wNextSlot = next;
  }

  AddState s{pdev, pfo, r, newFont && !composite, FALSE, FALSE, 0, 0, pstro, {}};
  AddGlyphs(s, pstro);
  if ((newFont && !composite) || s.fBracket) {
    EndFontDefinition(pdev, r, s.fBracket ? s.szBracket : r->szName, newFont && !composite, s.iBracketBase);
    EndFont(pdev);
  }

  // The composite font once its first base font exists; then each new base font in its entry.
  if (composite && r->cBaseFonts > 0 && (!r->fCompositeDefined || newBases > 0)) {
    BeginFont(pdev, r->szName);
    const BOOL defineNow = !r->fCompositeDefined;
    if (defineNow) {
      WriteCompositeFont(pdev, r);
      r->fCompositeDefined = TRUE;
    }
    const INT from = defineNow ? 1 : firstNew;
    for (INT k = from; k < firstNew + newBases; ++k) {
      BaseFontName(r, k, base);
      WritePrintf(out, "/%s $origff begin FDepVector %d /%s $origff put end\n", r->szName, k, base);
    }
    if (from < firstNew + newBases) {
      WritePrintf(out, "/%s %s 1 index undefinefont 10 dict copy definefont pop\n", r->szName, r->szName);
    }
    EndFont(pdev);
    *redefined = TRUE;
  }
  if ((composite || r->fType42) && s.fAdded) *redefined = TRUE;
  if (newFont) *redefined = TRUE;
  out.fBinaryTokensPage = tokens;
  *record = r;
  return TRUE;
}

}  // namespace velq::pscore

namespace velq::pscore {

ULONG RecordFormatFlags(PDEV* pdev, FONTOBJ* pfo, BOOL outlines) {
  ULONG flags = (pfo->flFontType & kRecordSimulations) | (outlines ? 0 : kRecordBitmap);
  if (outlines && ChooseType42(pdev)) flags |= kRecordType42;
  return flags;
}

BOOL WriteFontHeader(PDEV* pdev, FONTOBJ* pfo, FontRecord* r, const CHAR* name) { return WriteHeader(pdev, pfo, r, name); }

void EndNewFontDefinition(PDEV* pdev, const FontRecord* r, const CHAR* name) {
  EndFontDefinition(pdev, r, name, TRUE, 0);
}

}  // namespace velq::pscore
