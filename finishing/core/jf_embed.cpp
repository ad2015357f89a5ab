// Record 31: a TrueType face's file, embedded once per document unless the printer holds the face
// (the resident list of escape 15010) or the font is the printer's own.
#include <cstring>

#include "finishing/core/jf_font.h"
#include "finishing/core/jf_journal.h"
#include "finishing/core/jf_writer.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "pscore/pool/core_pool.h"

namespace velq::finishing {
namespace {

constexpr WORD kStyleKeyBits = 0x13;  // italic, underscore, strike-out

bool IsResident(const JobFinishState* st, const JfFaceKeys& keys) {
  if (st->lpResidentFonts == nullptr) return false;
  for (DWORD i = 0; i < st->nResidentFonts; ++i)
    if (ResidentEntryMatches(st->lpResidentFonts + size_t{i} * kResidentEntrySize, keys)) return true;
  return false;
}

bool SameFace(const JfEmbeddedFace& e, DWORD hash, const JfFaceKeys& keys) {
  if (e.dwHash != hash || e.wWeight != keys.weight || e.bCharSet != keys.charSet ||
      e.bPitchAndFamily != keys.pitchAndFamily || e.wStyle != (keys.selection & kStyleKeyBits) ||
      e.cchFamily != keys.familyLength)
    return false;
  for (DWORD i = 0; i < keys.familyLength && i < 32; ++i)
    if (e.szFamily[i] != FamilyChar(keys, i)) return false;
  return true;
}

JfEmbeddedFace MakeEntry(DWORD hash, const JfFaceKeys& keys, DWORD id) {
  JfEmbeddedFace e{};
  e.dwHash = hash;
  e.wWeight = keys.weight;
  e.bCharSet = keys.charSet;
  e.bPitchAndFamily = keys.pitchAndFamily;
  e.wStyle = static_cast<WORD>(keys.selection & kStyleKeyBits);
  for (DWORD i = 0; i < keys.familyLength && i < 32; ++i) e.szFamily[i] = FamilyChar(keys, i);
  e.cchFamily = keys.familyLength;
  e.dwRecordId = id;
  return e;
}

// Room for one more entry (the list grows by kEmbeddedListStep entries).
DWORD ReserveEntry(JobFinishState* st) {
  if (st->nEmbeddedFonts < st->nEmbeddedFontsMax) return 0;
  const DWORD grown = st->nEmbeddedFontsMax + kEmbeddedListStep;
  void* list = CoreHeapRealloc(st->lpEmbeddedFonts, size_t{grown} * sizeof(JfEmbeddedFace));
  if (list == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  st->lpEmbeddedFonts = list;
  st->nEmbeddedFontsMax = grown;
  return 0;
}

}  // namespace

DWORD WriteTrueTypeFontRecord(PDEVHEADER* pdev, JobFinishState* st, FONTOBJ* pfo, const JfFaceKeys& keys,
                              DWORD* recordId) {
  *recordId = 0;
  if (!st->fEmbedAllFonts && IsResident(st, keys)) return 0;
  if ((pfo->flFontType & FO_TYPE_DEVICE) != 0) return 0;
  const DWORD hash = FaceHash(keys);
  auto* list = static_cast<JfEmbeddedFace*>(st->lpEmbeddedFonts);
  for (DWORD i = 0; i < st->nEmbeddedFonts; ++i) {
    if (SameFace(list[i], hash, keys)) {
      *recordId = list[i].dwRecordId;
      return 0;
    }
  }
  // The entry's room comes first, so that every face written is listed.
  DWORD error = ReserveEntry(st);
  if (error != 0) return error;
  ULONG size = 0;
  const void* file = FONTOBJ_pvTrueTypeFontFile(pfo, &size);
  if (file == nullptr) size = 0;  // no file to be had: the record holds none
  DWORD length = 0;
  if (!EmbeddedRecordLength(size, &length)) return ERROR_DISK_FULL;

  error = StartJournalRecord(pdev, st, kRecEmbeddedFont);
  if (error != 0) return error;
  const DWORD id = st->dwJournalPos - 1;
  BYTE head[9];
  PutLe32(head, id);
  PutLe32(head + 4, length);
  head[8] = 1;
  error = JfWriteBytes(pdev, st, head, sizeof head);
  if (error == 0 && size != 0) error = JfWriteBytes(pdev, st, file, size);
  if (error != 0) return error;
  static_cast<JfEmbeddedFace*>(st->lpEmbeddedFonts)[st->nEmbeddedFonts++] = MakeEntry(hash, keys, id);
  *recordId = id;
  return 0;
}

}  // namespace velq::finishing
