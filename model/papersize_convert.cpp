// The paper conversions between the public fields and the UI fields, and ModelGetPaperSize, which
// converts, checks the paper against the model and the paper source, and installs a fallback.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "model/mcb.h"
#include "model/papersize.h"
#include "model/papersize_rows.h"
#include "model/upm.h"

using velq::model::paper::Row;
using velq::model::paper::Rows;
using velq::model::paper::StoredSize;
using velq::model::paper::WriteFormName;

namespace {

constexpr DWORD kSizeBits = DM_PAPERWIDTH | DM_PAPERLENGTH;
// A custom size is taken when no paper of the table is nearer than this (tenths of a millimetre).
constexpr int64_t kCustomThreshold = 20;

int64_t Distance(INT a, INT b) { return std::llabs(int64_t{a} - int64_t{b}); }

// The nearest paper among the rows other than the custom row by the larger of the width and
// length differences (the first of equals wins); the custom row when it is more than the
// threshold away. -1 without rows.
INT NearestForUicb(const Rows& rows, INT width, INT length) {
  int64_t best = INT64_MAX;
  INT bestRow = -1;
  Row r;
  for (INT row = 0; row < rows.Count(); ++row) {
    if (!rows.Get(row, &r) || r.custom) continue;
    const int64_t d = std::max(Distance(PaperUnitsToTenthMm(r.width, rows.Unit()), width),
                               Distance(PaperUnitsToTenthMm(r.length, rows.Unit()), length));
    if (d < best) {
      best = d;
      bestRow = row;
    }
  }
  const INT custom = rows.CustomRow();
  if (custom >= 0 && (bestRow < 0 || best > kCustomThreshold)) return custom;
  return bestRow;
}

// The row whose width and length differences are both below the best so far; the custom row takes
// part with no difference, and is the result whenever the best differences stay below the
// threshold.
INT NearestForDm(const Rows& rows, INT width, INT length) {
  int64_t bestW = INT64_MAX, bestL = INT64_MAX;
  INT bestRow = -1;
  Row r;
  for (INT row = 0; row < rows.Count(); ++row) {
    if (!rows.Get(row, &r)) continue;
    const int64_t dw = r.custom ? 0 : Distance(PaperUnitsToTenthMm(r.width, rows.Unit()), width);
    const int64_t dl = r.custom ? 0 : Distance(PaperUnitsToTenthMm(r.length, rows.Unit()), length);
    if (dw < bestW && dl < bestL) {
      bestW = dw;
      bestL = dl;
      bestRow = row;
    }
  }
  const INT custom = rows.CustomRow();
  if (custom >= 0 && std::max(bestW, bestL) < kCustomThreshold) return custom;
  return bestRow;
}

void WriteName(const Rows& rows, INT row, _CDEVMODE* dm, bool unknownForUser) {
  WCHAR name[PAPER_NAME_CHARS];
  if (rows.Name(row, name) == 0 && unknownForUser && row >= rows.ModelCount()) {
    static constexpr WCHAR kUnknown[] = u"Unknown";
    std::copy(std::begin(kUnknown), std::end(kUnknown), name);
  }
  WriteFormName(dm, name);
}

// The paper code the source check uses: a user paper counts as its equivalent model paper.
INT CurrentCode(const _MCB* mcb, _CDEVMODE* dm, bool toDm) {
  if (toDm) return dm->dm.dmPaperSize;
  Row r;
  return Rows(mcb, dm).Get(dm->iPaperSize, &r) ? r.code : 0;
}

// Whether the bin-paper map lets the paper source take a paper code: a source without an entry
// takes every paper.
bool SourceTakes(const MODELDATA* md, INT source, INT code) {
  if (md == nullptr || md->lpBinPaperMap == nullptr) return true;
  const INT* p = md->lpBinPaperMap;
  while (*p != MAP_END) {
    const bool mine = *p++ == source;
    bool listed = false;
    for (; *p != 0x4000 && *p != MAP_END; ++p)
      if (*p == code || *p == 0xFFFF) listed = true;
    if (mine) return listed;
    if (*p == 0x4000) ++p;
  }
  return true;
}

bool UsableCode(const _MCB* mcb, _CDEVMODE* dm, INT code) {
  BOOL notFound = 1;
  MapPaperValue(mcb, dm, code, PAPERMAP_CHECK_CODE, 0, &notFound);
  return !notFound;
}

// The paper that replaces an unusable one.
INT FallbackCode(const _MCB* mcb, _CDEVMODE* dm, INT defaultCode) {
  if (UsableCode(mcb, dm, defaultCode)) return defaultCode;
  if (mcb != nullptr && mcb->lpDefaultDM != nullptr && UsableCode(mcb, dm, mcb->lpDefaultDM->dm.dmPaperSize))
    return mcb->lpDefaultDM->dm.dmPaperSize;
  const Rows rows(mcb, dm);
  Row r;
  for (INT row = 0; row < rows.Count(); ++row)
    if (rows.Usable(row, PAPERMAP_CHECK_CODE) && rows.Get(row, &r)) return r.code;
  return defaultCode;
}

}  // namespace

BOOL PaperSizeUicbToDm(const _MCB* mcb, _CDEVMODE* dm, const _CDEVMODE* source) {
  const Rows rows(mcb, dm);
  const INT row = source->iPaperSize;
  const INT width = source->iPaperWidth, length = source->iPaperHeight;
  dm->dm.dmFields |= DM_PAPERSIZE | DM_FORMNAME;
  Row r;
  if (!rows.Get(row, &r)) return FALSE;
  bool clamped = false;
  WriteName(rows, row, dm, true);
  dm->dm.dmPaperSize = static_cast<SHORT>(r.code);
  if (r.custom) {
    dm->dm.dmPaperWidth = StoredSize(PaperUnitsToTenthMm(rows.ClampWidth(width, &clamped), rows.Unit()));
    dm->dm.dmPaperLength = StoredSize(PaperUnitsToTenthMm(rows.ClampLength(length, &clamped), rows.Unit()));
    dm->dm.dmFields |= kSizeBits;
  } else {
    dm->dm.dmPaperWidth = StoredSize(PaperUnitsToTenthMm(r.width, rows.Unit()));
    dm->dm.dmPaperLength = StoredSize(PaperUnitsToTenthMm(r.length, rows.Unit()));
    dm->dm.dmFields &= ~kSizeBits;
  }
  return clamped;
}

BOOL PaperSizeDmToUicb(const _MCB* mcb, _CDEVMODE* dm, const _CDEVMODE* source) {
  const Rows rows(mcb, dm);
  const DWORD fields = source->dm.dmFields;
  const bool sized = (fields & kSizeBits) == kSizeBits;
  const INT width = source->dm.dmPaperWidth, length = source->dm.dmPaperLength;
  INT found = -1;
  if (fields & DM_FORMNAME) found = rows.FindName(source->dm.dmFormName);
  if (found < 0 && (fields & DM_PAPERSIZE)) found = rows.FindCode(source->dm.dmPaperSize);
  if (found < 0 && sized) found = NearestForUicb(rows, width, length);
  Row r;
  if (found < 0 || !rows.Get(found, &r)) return FALSE;
  const bool withSize = r.custom && sized;
  bool clamped = false;
  if (withSize) {
    dm->iPaperWidth = rows.ClampWidth(TenthMmToPaperUnits(width, rows.Unit()), &clamped);
    dm->iPaperHeight = rows.ClampLength(TenthMmToPaperUnits(length, rows.Unit()), &clamped);
  }
  dm->iPaperSize = found;
  if (!withSize) dm->dm.dmFields &= ~kSizeBits;
  return clamped;
}

BOOL PaperSizeDmToDm(const _MCB* mcb, _CDEVMODE* dm, const _CDEVMODE* source) {
  const Rows rows(mcb, dm);
  const DWORD fields = source->dm.dmFields;
  const bool sized = (fields & kSizeBits) == kSizeBits;
  const INT width = source->dm.dmPaperWidth, length = source->dm.dmPaperLength;
  const INT uiWidth = source->iPaperWidth, uiLength = source->iPaperHeight;
  INT found = -1;
  if (fields & DM_PAPERSIZE) found = rows.FindCode(source->dm.dmPaperSize);
  if (found < 0 && (fields & DM_FORMNAME)) found = rows.FindName(source->dm.dmFormName);
  if (found < 0 && sized) found = NearestForDm(rows, width, length);
  if (found < 0) found = source->iPaperSize;
  dm->dm.dmFields |= DM_PAPERSIZE | DM_FORMNAME;
  if (found < 0 || found >= rows.Count()) found = 0;
  Row r;
  if (!rows.Get(found, &r)) return FALSE;
  WriteName(rows, found, dm, true);
  dm->dm.dmPaperSize = static_cast<SHORT>(r.code);
  bool clamped = false;
  if (r.custom) {
    const INT w = sized ? width : PaperUnitsToTenthMm(uiWidth, rows.Unit());
    const INT l = sized ? length : PaperUnitsToTenthMm(uiLength, rows.Unit());
    // A custom size from outside is held to the model's limits like one from the UI fields.
    dm->dm.dmPaperWidth = StoredSize(rows.ClampWidthTenthMm(w, &clamped));
    dm->dm.dmPaperLength = StoredSize(rows.ClampLengthTenthMm(l, &clamped));
    dm->dm.dmFields |= kSizeBits;
  } else {
    dm->dm.dmPaperWidth = StoredSize(PaperUnitsToTenthMm(r.width, rows.Unit()));
    dm->dm.dmPaperLength = StoredSize(PaperUnitsToTenthMm(r.length, rows.Unit()));
    dm->dm.dmFields &= ~kSizeBits;
  }
  return clamped;
}

void PaperSizeUicbToUicb(const _MCB*, _CDEVMODE* dm, const _CDEVMODE* source) {
  const INT row = source->iPaperSize, width = source->iPaperWidth, length = source->iPaperHeight;
  dm->iPaperSize = row;
  dm->iPaperWidth = width;
  dm->iPaperHeight = length;
}

INT ModelGetPaperSize(const _MCB* mcb, _CDEVMODE* dm, const _CDEVMODE* source, INT mode, const SHORT* paperSource,
                      INT defaultValue, BOOL* notTaken) {
  if (dm == nullptr || source == nullptr || mode < PAPER_UICB_TO_DM || mode > PAPER_CHECK_UICB) {
    if (notTaken != nullptr) *notTaken = 1;
    return 0;
  }
  bool clamped = false;
  switch (mode) {
    case PAPER_UICB_TO_DM:
      clamped = PaperSizeUicbToDm(mcb, dm, source);
      break;
    case PAPER_DM_TO_UICB:
      clamped = PaperSizeDmToUicb(mcb, dm, source);
      break;
    case PAPER_CHECK_DM:
      PaperSizeDmToDm(mcb, dm, source);
      break;
    default:
      PaperSizeUicbToUicb(mcb, dm, source);
      break;
  }
  const bool toDm = mode == PAPER_UICB_TO_DM || mode == PAPER_CHECK_DM;
  BOOL notFound = 1;
  MapPaperValue(mcb, dm, toDm ? dm->dm.dmPaperSize : dm->iPaperSize, toDm ? PAPERMAP_CHECK_CODE : PAPERMAP_ROW_TO_CODE,
                defaultValue, &notFound);
  if (notFound) {
    const INT code = FallbackCode(mcb, dm, defaultValue);
    if (toDm)
      PaperSizeSetDm(mcb, dm, code);
    else
      PaperSizeSetUicb(mcb, dm, code);
  }
  // Without a source the answer says whether the paper had to change; with one, the source has the
  // last word: a paper (the fallback included) that the source lists is taken.
  bool rejected = notFound || clamped;
  if (paperSource != nullptr) {
    const INT code = UPMGetEquivalentPaperType(mcb, dm, CurrentCode(mcb, dm, toDm));
    rejected = !SourceTakes(mcb != nullptr ? mcb->lpModelData : nullptr, *paperSource, code);
  }
  if (notTaken != nullptr) *notTaken = rejected ? 1 : 0;
  return toDm ? dm->dm.dmPaperSize : dm->iPaperSize;
}
