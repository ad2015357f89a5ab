// The family-A job-finishing callback: the queries that the job-finishing core and the journal
// player put to the model. A query that does not apply answers 0 and the caller keeps its
// default. Blocks are read and written byte-wise: the journal player's blocks arrive at any
// alignment.
#include <cstdint>
#include <cstring>

#include "graphics/font_subst_data.h"
#include "graphics/model_callbacks.h"
#include "model/devmode_parts.h"

namespace {

using velq::model::ReadInt;

DWORD GetDword(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void PutDword(BYTE* p, DWORD v) { std::memcpy(p, &v, sizeof v); }
void PutWord(BYTE* p, WORD v) { std::memcpy(p, &v, sizeof v); }

INT Field(const _MCB* mcb, const _CDEVMODE* dm, int layoutOffset) { return ReadInt(mcb, dm, layoutOffset); }

// Code 8: the odd (iPrnOrder 2) or even (3) pages of the job.
BOOL QueryPhysOrder(const _MCB* mcb, const _CDEVMODE* dm, BYTE* block) {
  const INT order = Field(mcb, dm, VELQ_CDM_OFFSET(iPrnOrder));
  if (order != 2 && order != 3) return FALSE;
  const uint64_t pages = GetDword(block);
  const DWORD entries = GetDword(block + 4);
  const uint64_t first = order == 2 ? 1 : 2;
  if (entries == 0) {
    PutDword(block + 4, static_cast<DWORD>(order == 2 ? (pages + 1) / 2 : pages / 2));
    return TRUE;
  }
  BYTE* out = block + PHYSORDER_HEADER;
  DWORD written = 0;
  for (uint64_t page = first; page <= pages && written < entries; page += 2, ++written)
    PutDword(out + 4 * static_cast<size_t>(written), static_cast<DWORD>(page));
  return TRUE;
}

// Code 10: the rotation of N-up sheets, unless the DEVMODE asks for a rotation rule of its own.
BOOL QueryRotation(const _MCB* mcb, const _CDEVMODE* dm, BYTE* rule) {
  if (Field(mcb, dm, VELQ_CDM_OFFSET(iRotationRule)) != 0) return FALSE;
  const INT nup = Field(mcb, dm, VELQ_CDM_OFFSET(iMultiImage));
  const bool sideways = nup == 1 || nup == 3 || nup == 4;  // 2, 6 and 8 pages per sheet
  std::memset(rule, 0, ROTATION_RULE_SIZE);
  PutDword(rule + 0, 1);
  PutWord(rule + 4, sideways ? 2 : 1);
  PutWord(rule + 6, sideways ? 1 : 2);
  PutDword(rule + 8, 0);
  PutDword(rule + 12, 0);
  PutDword(rule + 16, 1);
  PutWord(rule + 20, 1);
  PutWord(rule + 22, 2);
  PutWord(rule + 24, 90);
  PutWord(rule + 26, 90);
  PutDword(rule + 28, 1);
  return TRUE;
}

const FONTSUBSTTABLE* SubstTable(const _MCB* mcb, const _CDEVMODE* dm) {
  if (Field(mcb, dm, VELQ_CDM_OFFSET(fEnableCharSubst)) == 0) return nullptr;
  const FONTSUBSTTABLE* t = ModelFontSubstTable(mcb->iPrinterIndex);
  return t != nullptr && t->lpEntries != nullptr && t->cEntries != 0 ? t : nullptr;
}

DWORD CharCount(const FONTSUBSTENTRY& e) {
  DWORD n = 0;
  for (DWORD i = 0; i < e.cLists; ++i) n += e.lpLists[i].cChars;
  return n;
}

// Code 11: the most characters that one font substitutes.
BOOL QueryMaxSubstChars(const _MCB* mcb, const _CDEVMODE* dm, BYTE* out) {
  const FONTSUBSTTABLE* t = SubstTable(mcb, dm);
  if (t == nullptr) return FALSE;
  DWORD most = 0;
  for (DWORD i = 0; i < t->cEntries; ++i) {
    const DWORD n = CharCount(t->lpEntries[i]);
    if (n > most) most = n;
  }
  PutDword(out, most);
  return most > 0 ? TRUE : FALSE;
}

bool FacesEqual(const WCHAR* a, const BYTE* b) {
  for (size_t i = 0; i < 32; ++i) {
    WCHAR c;
    std::memcpy(&c, b + 2 * i, sizeof c);
    if (a[i] != c) return false;
    if (c == 0) return true;
  }
  return true;
}

// The first entry whose printer font matches the block's font.
const FONTSUBSTENTRY* MatchSubstLogFont(const _MCB* mcb, const _CDEVMODE* dm, const BYTE* block) {
  const FONTSUBSTTABLE* t = SubstTable(mcb, dm);
  if (t == nullptr) return nullptr;
  const DWORD weight = GetDword(block + SUBSTQUERY_WEIGHT);
  const DWORD italic = GetDword(block + SUBSTQUERY_ITALIC);
  const DWORD charset = GetDword(block + SUBSTQUERY_CHARSET);
  for (DWORD i = 0; i < t->cEntries; ++i) {
    const FONTDESC* f = t->lpEntries[i].lpPrinterFont;
    if (f == nullptr || !FacesEqual(f->szFaceName, block + SUBSTQUERY_FACE)) continue;
    if (f->dwWeight != FONTSUBST_ANY && f->dwWeight != weight) continue;
    if (f->dwItalic != FONTSUBST_ANY && f->dwItalic != italic) continue;
    if (f->dwCharSet != charset) continue;
    return &t->lpEntries[i];
  }
  return nullptr;
}

// Code 12: the characters the font substitutes, when they fit the block's capacity.
BOOL QuerySubstChars(const _MCB* mcb, const _CDEVMODE* dm, BYTE* block) {
  const FONTSUBSTENTRY* e = MatchSubstLogFont(mcb, dm, block);
  if (e == nullptr) return FALSE;
  const DWORD capacity = block[SUBSTQUERY_CAPACITY];
  DWORD total = 0;
  for (DWORD l = 0; l < e->cLists; ++l) {
    const FONTSUBSTLIST& list = e->lpLists[l];
    for (DWORD c = 0; c < list.cChars; ++c, ++total)
      if (total < capacity) PutWord(block + SUBSTQUERY_CHARS + 2 * static_cast<size_t>(total), list.lpChars[c]);
  }
  if (total > capacity) return FALSE;
  block[SUBSTQUERY_COUNT] = static_cast<BYTE>(total);
  return TRUE;
}

// Code 13: one item per substituted character; answered only when the block asks for exactly as
// many items as there are characters.
BOOL QueryFontCodeData(const _MCB* mcb, const _CDEVMODE* dm, BYTE* block) {
  const FONTSUBSTENTRY* e = MatchSubstLogFont(mcb, dm, block);
  if (e == nullptr) return FALSE;
  const DWORD capacity = block[SUBSTQUERY_CAPACITY];
  DWORD total = 0, written = 0;
  for (DWORD l = 0; l < e->cLists; ++l) {
    const FONTSUBSTLIST& list = e->lpLists[l];
    for (DWORD c = 0; c < list.cChars; ++c, ++total) {
      if (written >= capacity) continue;
      FONTCODEITEM item{};
      item.wChar = list.lpChars[c];
      item.wDeviceCode = list.lpDeviceCodes[c];
      const FONTDESC* s = list.lpSubstitute;
      if (s != nullptr) {
        std::memcpy(item.szFaceName, s->szFaceName, sizeof item.szFaceName);
        item.dwWeight = s->dwWeight;
        item.dwItalic = s->dwItalic;
        item.dwCharSet = s->dwCharSet;
        item.bPitchAndFamily = s->bPitchAndFamily;
        item.bTrueTypeOnly = s->bTrueTypeOnly;
      }
      std::memcpy(block + SUBSTQUERY_ITEMS + sizeof(FONTCODEITEM) * written++, &item, sizeof item);
    }
  }
  return total == capacity ? TRUE : FALSE;
}

}  // namespace

BOOL ModelJobFinishCallBack(_MCB* mcb, void*, _CDEVMODE* dm, void*, INT code, void* data) {
  if (mcb == nullptr || dm == nullptr || data == nullptr) return FALSE;
  BYTE* block = static_cast<BYTE*>(data);
  switch (code) {
    case JFQUERY_BOOKLET:
      PutWord(block, 0);
      return FALSE;
    case JFQUERY_PHYS_ORDER:
      return QueryPhysOrder(mcb, dm, block);
    case JFQUERY_ROTATION:
      return QueryRotation(mcb, dm, block);
    case JFQUERY_MAX_SUBST_CHARS:
      return QueryMaxSubstChars(mcb, dm, block);
    case JFQUERY_SUBST_CHARS:
      return QuerySubstChars(mcb, dm, block);
    case JFQUERY_FONT_CODE_DATA:
      return QueryFontCodeData(mcb, dm, block);
    default:
      return FALSE;  // 3, 5, 6, 9 and the rest: not answered
  }
}
