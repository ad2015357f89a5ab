// The paper rows (model papers, then user papers), paper names, the value mapping over the rows,
// the installation of a paper by code, the custom limits and the unit conversions.
#include "model/papersize_rows.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "model/evaluate.h"
#include "model/papersize.h"
#include "model/upm.h"
#include "platform/resource/resource.h"

namespace velq::model::paper {
namespace {

// Narrows a 64-bit product back to INT by saturating at INT_MIN and INT_MAX, so an oversized
// conversion cannot wrap round to the opposite sign.
INT ClampToInt(int64_t v) { return static_cast<INT>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// `clamped` is only ever set to true, never cleared, so one flag can collect the result of several
// calls. The caller has to start it at false, or pass null when it does not care.
INT Clamp(INT value, INT low, INT high, bool* clamped) {
  // std::clamp is undefined when high is below low. Raising high makes the lower limit win: with
  // low 100 and high 50, every value becomes 100.
  if (high < low) high = low;
  const INT r = std::clamp(value, low, high);
  if (r != value && clamped != nullptr) *clamped = true;
  return r;
}

// Returns `limit` itself when no NUL lies within the limit; FindName relies on that to tell an
// unterminated field from a full name.
size_t BoundedLength(const WCHAR* s, size_t limit) {
  size_t n = 0;
  while (n < limit && s[n] != 0) ++n;
  return n;
}

}  // namespace

// Without model data the object is still usable: it has no rows, not even user papers, and a unit
// of 300. A unit that is not positive is ignored for the same default, which keeps the later
// divisions by unit_ away from zero.
Rows::Rows(const _MCB* mcb, _CDEVMODE* dm) : mcb_(mcb), dm_(dm), md_(mcb != nullptr ? mcb->lpModelData : nullptr) {
  if (md_ == nullptr) return;
  if (md_->lpPapers != nullptr) modelCount_ = std::max(0, md_->iNumPapers);
  if (md_->iPaperUnit > 0) unit_ = md_->iPaperUnit;
  userCount_ = std::max(0, UPMGetPaperCount(mcb, dm));
}

// `out` is reset before any test, so a false return leaves a default Row and not the data of an
// earlier call.
bool Rows::Get(INT row, Row* out) const {
  *out = Row{};
  if (row < 0 || row >= Count()) return false;
  if (row < modelCount_) {
    const PAPERINFO& p = md_->lpPapers[row];
    out->info = &p;
    out->code = p.iPaperCode;
    out->custom = p.iPaperCode == kCustomCode;
    // The custom row keeps width and length at 0, because its table extents are not a paper size.
    // Code that wants those extents reads them through info, as PaperSizeSetDm does.
    if (p.lpPortrait != nullptr && !out->custom) {
      out->width = p.lpPortrait[0];
      out->length = p.lpPortrait[1];
    }
    return true;
  }
  UPM_PAPER metrics{};
  // User papers are numbered from 0 after the model rows: with 40 model papers, row 42 is user
  // paper 2. A failed metrics query makes Get fail even though the row is in range.
  if (!UPMGetPaperMetrics(mcb_, dm_, row - modelCount_, &metrics)) return false;
  // info stays null and custom stays false for a user paper, whatever its code is, so info may be
  // followed only on model rows.
  out->user = true;
  out->code = metrics.iPaperCode;
  out->width = metrics.iWidth;
  out->length = metrics.iLength;
  return true;
}

bool Rows::Usable(INT row, INT extra) const {
  if (row < 0 || row >= Count()) return false;
  // User papers carry no condition, so being in range is enough. This test must also come before
  // lpPapers is indexed, since that table holds only modelCount_ entries.
  if (row >= modelCount_) return true;
  return EvaluateDependencies(mcb_, md_->lpPapers[row].lpDep, dm_, nullptr, extra) != 0;
}

// Conditions are not evaluated here, so the row found may be one that Usable rejects. Rows that
// Get cannot read are skipped.
INT Rows::FindCode(INT code) const {
  Row r;
  for (INT row = 0; row < Count(); ++row)
    if (Get(row, &r) && r.code == code) return row;
  return -1;
}

INT Rows::FindName(const WCHAR* name) const {
  if (name == nullptr) return -1;
  const size_t length = BoundedLength(name, PAPER_NAME_CHARS);
  if (length == 0 || length == PAPER_NAME_CHARS) return -1;  // empty, or no terminator in the field
  WCHAR buffer[PAPER_NAME_CHARS];
  for (INT row = 0; row < Count(); ++row) {
    // Comparing lengths first rules out prefixes, and as length is at least 1 here, a row whose
    // name cannot be loaded (length 0) is passed over.
    if (Name(row, buffer) != static_cast<INT>(length)) continue;
    if (std::equal(buffer, buffer + length, name)) return row;
  }
  return -1;
}

// Looks at the model rows only; a user paper that happens to have the same code is not the custom
// row.
INT Rows::CustomRow() const {
  for (INT row = 0; row < modelCount_; ++row)
    if (md_->lpPapers[row].iPaperCode == kCustomCode) return row;
  return -1;
}

// The buffer must hold PAPER_NAME_CHARS characters. It is emptied first, so each path that returns
// 0 leaves an empty string.
INT Rows::Name(INT row, WCHAR* buffer) const {
  buffer[0] = 0;
  if (row < 0 || row >= Count()) return 0;
  if (row < modelCount_) {
    if (mcb_ == nullptr || mcb_->hLangRes == nullptr) return 0;
    const int n = LoadStringW(mcb_->hLangRes, static_cast<UINT>(md_->lpPapers[row].iNameId), buffer, PAPER_NAME_CHARS);
    if (n <= 0) buffer[0] = 0;
    return n > 0 ? n : 0;
  }
  if (!UPMGetPaperName(mcb_, dm_, row - modelCount_, buffer, PAPER_NAME_CHARS)) {
    buffer[0] = 0;
    return 0;
  }
  // Terminates the text before it is measured, which keeps the returned length at PAPER_NAME_CHARS
  // - 1 or less even if the name filled the buffer.
  buffer[PAPER_NAME_CHARS - 1] = 0;
  return static_cast<INT>(BoundedLength(buffer, PAPER_NAME_CHARS));
}

CUSTOMSIZE Rows::MinSize() const {
  if (md_ == nullptr) return {0, 0};
  // Scales the model's limit by 300 / unit_, multiplying in 64 bits before the truncating
  // division: 1800 with a unit of 600 gives 900.
  return {ClampToInt(int64_t{md_->sMinCustomSize.iWidth} * 300 / unit_),
          ClampToInt(int64_t{md_->sMinCustomSize.iLength} * 300 / unit_)};
}

CUSTOMSIZE Rows::MaxSize() const {
  if (md_ == nullptr) return {0, 0};
  return {ClampToInt(int64_t{md_->sMaxCustomSize.iWidth} * 300 / unit_),
          ClampToInt(int64_t{md_->sMaxCustomSize.iLength} * 300 / unit_)};
}

INT Rows::ClampWidth(INT value, bool* clamped) const {
  return Clamp(value, MinSize().iWidth, MaxSize().iWidth, clamped);
}
INT Rows::ClampLength(INT value, bool* clamped) const {
  return Clamp(value, MinSize().iLength, MaxSize().iLength, clamped);
}
INT Rows::ClampWidthTenthMm(INT value, bool* clamped) const {
  return Clamp(value, PaperUnitsToTenthMm(MinSize().iWidth, unit_), PaperUnitsToTenthMm(MaxSize().iWidth, unit_),
               clamped);
}
INT Rows::ClampLengthTenthMm(INT value, bool* clamped) const {
  return Clamp(value, PaperUnitsToTenthMm(MinSize().iLength, unit_), PaperUnitsToTenthMm(MaxSize().iLength, unit_),
               clamped);
}

// A plain cast would turn 40000 into -25536; the clamp stores 32767 instead, and negative sizes
// become 0.
SHORT StoredSize(INT tenthMm) { return static_cast<SHORT>(std::clamp<INT>(tenthMm, 0, SHRT_MAX)); }

void WriteFormName(_CDEVMODE* dm, const WCHAR* name) {
  size_t i = 0;
  // Stops one character early so that a terminator always fits. The second loop then zeroes the
  // rest, so nothing of a longer previous name remains.
  for (; i + 1 < PAPER_NAME_CHARS && name[i] != 0; ++i) dm->dm.dmFormName[i] = name[i];
  for (; i < PAPER_NAME_CHARS; ++i) dm->dm.dmFormName[i] = 0;
}

}  // namespace velq::model::paper

using velq::model::paper::Row;
using velq::model::paper::Rows;
using velq::model::paper::WriteFormName;

INT PaperUnitsToTenthMm(INT value, INT unit) {
  if (unit <= 0) unit = 300;
  // One inch is 254 tenths of a millimetre. Adding half the divisor rounds positive values to the
  // nearest: 2480 units at 300 give 630070 / 300 = 2100.
  return static_cast<INT>(std::clamp<int64_t>((int64_t{value} * 254 + unit / 2) / unit, INT_MIN, INT_MAX));
}

INT TenthMmToPaperUnits(INT value, INT unit) {
  if (unit <= 0) unit = 300;
  // The inverse, with 127 as half of 254: 2100 at 300 gives 630127 / 254 = 2480.
  return static_cast<INT>(std::clamp<int64_t>((int64_t{value} * unit + 127) / 254, INT_MIN, INT_MAX));
}

namespace {

// One MapPaperValue conversion; false when the value names nothing.
bool ConvertPaper(const Rows& rows, INT value, INT mode, INT* result) {
  Row r;
  switch (mode) {
    case PAPERMAP_ROW_TO_CODE:
      // Usable must accept the row before Get reads it; the mode is handed on as the extra
      // argument of the condition evaluation.
      if (!rows.Usable(value, mode) || !rows.Get(value, &r)) return false;
      *result = r.code;
      return true;
    case PAPERMAP_CHECK_ROW:
      if (!rows.Usable(value, mode)) return false;
      *result = value;
      return true;
    case PAPERMAP_CODE_TO_ROW:
    case PAPERMAP_CHECK_CODE:
      for (INT row = 0; row < rows.Count(); ++row) {
        // Unlike FindCode, this skips rows whose condition fails, so when two rows share a code
        // the first usable one answers.
        if (rows.Get(row, &r) && r.code == value && rows.Usable(row, mode)) {
          *result = mode == PAPERMAP_CODE_TO_ROW ? row : value;
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

INT MapPaperValue(const _MCB* mcb, _CDEVMODE* dm, INT value, INT mode, INT defaultValue, BOOL* notFound) {
  const Rows rows(mcb, dm);
  INT convertedDefault = 0;
  // The default goes through the same conversion as the value, so it must be given in the input
  // form: a row for PAPERMAP_ROW_TO_CODE, a code for PAPERMAP_CODE_TO_ROW. If it names nothing
  // either, it becomes 0.
  if (!ConvertPaper(rows, defaultValue, mode, &convertedDefault)) convertedDefault = 0;
  INT result = 0;
  const bool found = ConvertPaper(rows, value, mode, &result);
  // Reports on the value alone, not on the default. Callers need it to tell a genuine result of 0,
  // such as the first row, from a fallback.
  if (notFound != nullptr) *notFound = found ? 0 : 1;
  return found ? result : convertedDefault;
}

INT ModelGetPaperName(const _MCB* mcb, INT row, WCHAR* buffer) {
  if (buffer == nullptr) return 0;
  return Rows(mcb, nullptr).Name(row, buffer);
}

BOOL PaperSizeSetDm(const _MCB* mcb, _CDEVMODE* dm, INT code) {
  if (dm == nullptr) return FALSE;
  const Rows rows(mcb, dm);
  const INT row = rows.FindCode(code);
  Row r;
  // Nothing in the DEVMODE has been written yet, so an unknown code leaves it unchanged.
  if (row < 0 || !rows.Get(row, &r)) return FALSE;
  dm->dm.dmPaperSize = static_cast<SHORT>(code);
  dm->dm.dmFields |= DM_PAPERSIZE | DM_FORMNAME;
  if (r.custom) {
    // The custom row's extents carry no size: they give the smallest custom paper.
    const INT* ext = r.info->lpPortrait;
    // Missing extents count as 0, which the clamp lifts to the lower limit. StoredSize then fits
    // the result into the SHORT field.
    dm->dm.dmPaperWidth = velq::model::paper::StoredSize(
        rows.ClampWidthTenthMm(PaperUnitsToTenthMm(ext != nullptr ? ext[0] : 0, rows.Unit()), nullptr));
    dm->dm.dmPaperLength = velq::model::paper::StoredSize(
        rows.ClampLengthTenthMm(PaperUnitsToTenthMm(ext != nullptr ? ext[1] : 0, rows.Unit()), nullptr));
    dm->dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
  } else {
    // Like every other conversion, a paper with a size writes it, so the public size never
    // contradicts the paper.
    dm->dm.dmPaperWidth = velq::model::paper::StoredSize(PaperUnitsToTenthMm(r.width, rows.Unit()));
    dm->dm.dmPaperLength = velq::model::paper::StoredSize(PaperUnitsToTenthMm(r.length, rows.Unit()));
    // The size fields are filled but their flags are cleared, so dmPaperSize is what selects the
    // paper.
    dm->dm.dmFields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
  }
  WCHAR name[PAPER_NAME_CHARS];
  rows.Name(row, name);
  WriteFormName(dm, name);
  return TRUE;
}

BOOL PaperSizeSetUicb(const _MCB* mcb, _CDEVMODE* dm, INT code) {
  if (dm == nullptr) return FALSE;
  const Rows rows(mcb, dm);
  const INT row = rows.FindCode(code);
  Row r;
  if (row < 0 || !rows.Get(row, &r)) return FALSE;
  // This side stores the row index, where PaperSizeSetDm stores the code.
  dm->iPaperSize = row;
  if (!r.custom) {
    // Sizes are kept at 300 units per inch whatever the table's unit: a width of 4960 with unit
    // 600 becomes 2480. For the custom row the existing width and height are left as they are.
    dm->iPaperWidth = static_cast<INT>(std::clamp<int64_t>(int64_t{r.width} * 300 / rows.Unit(), INT_MIN, INT_MAX));
    dm->iPaperHeight = static_cast<INT>(std::clamp<int64_t>(int64_t{r.length} * 300 / rows.Unit(), INT_MIN, INT_MAX));
  }
  return TRUE;
}

// These four getters return the model's limits as stored, without the scaling that Rows::MinSize
// and Rows::MaxSize apply, and 0 when there is no model data.
INT ModelGetMaxPaperLength(const _MCB* mcb) {
  return mcb != nullptr && mcb->lpModelData != nullptr ? mcb->lpModelData->sMaxCustomSize.iLength : 0;
}
INT ModelGetMinPaperLength(const _MCB* mcb) {
  return mcb != nullptr && mcb->lpModelData != nullptr ? mcb->lpModelData->sMinCustomSize.iLength : 0;
}
INT ModelGetMaxPaperWidth(const _MCB* mcb) {
  return mcb != nullptr && mcb->lpModelData != nullptr ? mcb->lpModelData->sMaxCustomSize.iWidth : 0;
}
INT ModelGetMinPaperWidth(const _MCB* mcb) {
  return mcb != nullptr && mcb->lpModelData != nullptr ? mcb->lpModelData->sMinCustomSize.iWidth : 0;
}
