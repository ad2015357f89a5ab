// GetJobFinishConfig: the decision in its sixteen steps, border validity and the page-change mode.
#include "finishing/core/jf_decision.h"

#include "finishing/core/jf_descriptor.h"
#include "model/setting_ids.h"
#include "pscore/pdev/functable.h"

namespace velq::finishing {
namespace {

namespace setting = velq::model::setting;

// Builds a job's finishing record from its DEVMODE and the model's descriptor, and decides whether
// the job needs finishing at all. GetJobFinishConfig runs its steps in a fixed order because later
// ones read earlier results: layout settles first, then booklet, border and page change depend on
// it, and the need is judged on the finished record. The PDL check and the model callback can
// still turn the job down afterwards. Option values pass through bounded maps, with a default for
// whatever falls outside.
constexpr WORD kDefaultPosition = 0x11;
// Mode 1 in the high byte and kind 1 in the low byte, a pair PageChangeMode returns unchanged.
constexpr WORD kDefaultPageChange = 0x101;

bool IsPosition(DWORD v) {
  switch (v) {
    // Each hex digit must be 1, 2 or 4, which gives nine values; 0x13 or 0x00 falls back to the
    // default position.
    case 0x11: case 0x12: case 0x14: case 0x21: case 0x22: case 0x24: case 0x41: case 0x42: case 0x44:
      return true;
    default:
      return false;
  }
}

// The value a map gives for an option (the option's value bounded by the map); false without a
// map, a reference, or for a value outside the map.
bool Mapped(const _MCB* mcb, const _CDEVMODE* dm, VALUEREF ref, const JFMAP& map, DWORD* value) {
  // Reference 0 is stopped here because JfValue would return 0 for it, which is a valid index into
  // a map. On failure *value is left untouched.
  if (ref == 0) return false;
  return JfMapValue(map, JfValue(mcb, dm, ref), value);
}

// Step 13: needed, or forced by the descriptor.
bool NeededOrForced(const _MCB* mcb, const JFDATA* jf, _CDEVMODE* dm, const JOBFINISHREC& r) {
  // Borders, scaling flags and right-to-left order do not count by themselves. A plain, simplex,
  // uncollated job with no booklet and page order 1 needs no finishing unless the descriptor
  // forces it.
  const bool needed = (r.wJobFinishFlags & (JFREC_COLLATE | JFREC_DUPLEX | JFREC_NUP)) != 0 ||
                      r.wLayoutType != JFLAYOUT_PLAIN || r.wBooklet != 0 || r.wPageOrder != 1;
  return needed || EvalJfCondition(mcb, jf->lpForceDep, dm) != 0;
}

void ApplyBorder(const _MCB* mcb, const JFDATA* jf, _CDEVMODE* dm, JOBFINISHREC& r) {
  const WORD type = r.wLayoutType;
  if (type != JFLAYOUT_NUP && type != JFLAYOUT_LAYOUT_PAPER) {
    r.wJobFinishFlags &= static_cast<WORD>(~JFREC_BORDERS);
    r.BorderSpec.wBorderKind = 0;
    return;
  }
  // Without a reference the index is -1, so the bounds test ends the step; 0 would wrongly select
  // the first border.
  const INT index = jf->vrBorderType != 0 ? JfValue(mcb, dm, jf->vrBorderType) : -1;
  const JFBORDERTABLE& t = jf->BorderTypeMap;
  if (t.lpEntries == nullptr || index < 0 || static_cast<DWORD>(index) >= t.dwCount) return;  // no border
  const JFBORDERTYPE& e = t.lpEntries[index];
  BORDERSPEC& b = r.BorderSpec;
  b.wBorderKind = e.wBorderKind;
  b.wBorderMarks = e.wBorderMarks;
  b.crBorder = e.crBorder;
  b.wLineStyle = e.wLineStyle;
  b.wLineWidth = e.wLineWidth;
  b.wLineWidth2 = e.wLineWidth2;
  b.wLineGap = e.wLineGap;
  if (e.lpExtra != nullptr) {
    for (int i = 0; i < 4; ++i) b.BorderExtra[i] = e.lpExtra[i];
    r.wJobFinishFlags |= JFREC_BORDER_EXTRA;
  }
  // The border fields stay filled even when the kind does not suit the layout; JFREC_BORDERS is
  // what says they apply.
  if (IsBorderValid(b.wBorderKind, type)) {
    r.wJobFinishFlags |= JFREC_BORDERS;
    // Line styles run from 1 to 6, and anything else becomes 2.
    if (b.wLineStyle < 1 || b.wLineStyle > 6) b.wLineStyle = 2;
    if (EvalJfCondition(mcb, jf->DepScaleBorders, dm)) r.wJobFinishFlags |= JFREC_SCALE_BORDERS;
  }
}

// Steps 2 and 3: the layout type, the page-layout kind, the N-up grid and the scale.
void ApplyLayout(const _MCB* mcb, const JFDATA* jf, _CDEVMODE* dm, JOBFINISHREC& r) {
  DWORD v = 0;
  WORD type = Mapped(mcb, dm, jf->vrLayoutOption, jf->ScaleTypeMap, &v) ? static_cast<WORD>(v & 0xFFFF) : WORD{1};
  const INT multiImage = JfSetting(mcb, dm, setting::iMultiImage);
  const JFNUPTABLE& nup = jf->MultipleImagesTable;
  // N-up needs both a non-zero image setting and a table; otherwise the layout is plain from here
  // on, and the later steps see it as plain.
  if (type == JFLAYOUT_NUP && (multiImage == 0 || nup.lpEntries == nullptr)) type = JFLAYOUT_PLAIN;
  r.wJobFinishFlags &= static_cast<WORD>(~JFREC_NUP);
  r.wScalePercent = 100;
  r.wPageLayoutKind = Mapped(mcb, dm, jf->vrPageLayout, jf->LayoutMap, &v) && v >= 1 && v <= 4 ? static_cast<WORD>(v) : WORD{1};

  if (type < 1 || type > 7) type = JFLAYOUT_PLAIN;
  if (type == JFLAYOUT_NUP) {
    r.wNupColumns = 1;
    r.wNupRows = 1;
    bool usable = true;
    // Page-layout kind 4 keeps the 1 by 1 grid and needs no table entry; the other kinds must find
    // one.
    if (r.wPageLayoutKind != 4) {
      // The entry iMultiImage - 1, bounded by the table (its count and its end entry); a columns
      // value of 0 or less gives no grid.
      usable = false;
      // Widened before subtracting, so the smallest INT cannot overflow; a negative result fails
      // the range test.
      const long long at = static_cast<long long>(multiImage) - 1;
      if (at >= 0 && at < static_cast<long long>(nup.dwCount)) {
        bool ended = false;
        // An entry with -1 pages ends the table early, so an end mark at or before the wanted
        // entry makes it unusable even inside dwCount.
        for (long long i = 0; i <= at && !ended; ++i) ended = nup.lpEntries[i].iPagesPerSheet == -1;
        const JFNUPENTRY& e = nup.lpEntries[at];
        // Integer division: 6 pages in 3 columns give 2 rows, while 2 pages in 3 columns give 0
        // rows and so no grid.
        const INT rows = !ended && e.iColumns > 0 ? e.iPagesPerSheet / e.iColumns : 0;
        if (rows > 0 && e.iColumns <= 0xFFFF && rows <= 0xFFFF) {
          r.wNupColumns = static_cast<WORD>(e.iColumns);
          r.wNupRows = static_cast<WORD>(rows);
          usable = true;
        }
      }
    }
    if (usable) {
      r.wJobFinishFlags |= JFREC_NUP;
    } else {
      // Falls back to plain and clears the grid, so no 1 by 1 leftover remains in the record.
      type = JFLAYOUT_PLAIN;
      r.wNupColumns = 0;
      r.wNupRows = 0;
    }
  } else if (type == JFLAYOUT_SCALE || type == JFLAYOUT_POSTER) {
    r.wScalePercent = jf->vrScaleFactor != 0 ? static_cast<WORD>(JfValue(mcb, dm, jf->vrScaleFactor)) : WORD{100};
    // A factor of 100 changes nothing, so scale and poster layouts both become plain; a missing
    // reference counts as 100.
    if (r.wScalePercent == 100) type = JFLAYOUT_PLAIN;
  } else if (type == JFLAYOUT_LAYOUT_PAPER && jf->vrLayoutPaper == 0) {
    type = JFLAYOUT_PLAIN;
  }
  r.wLayoutType = type;
}

}  // namespace

bool IsBorderValid(WORD borderKind, WORD layoutType) {
  // The low byte is the place and the high byte the line. 0x0102 is valid for N-up and layout
  // paper, 0x0401 only for N-up, 0x1002 only for layout paper.
  const WORD where = borderKind & 0xFF;
  const WORD line = static_cast<WORD>(borderKind >> 8);
  if (where == 0) return false;
  if (layoutType == JFLAYOUT_LAYOUT_PAPER) return where == 2 && (line == 0x01 || line == 0x02 || line == 0x10 || line == 0x20);
  if (layoutType == JFLAYOUT_NUP) {
    return ((where >= 1 && where <= 3) && (line == 0x01 || line == 0x02)) || (line == 0x04 && where == 1);
  }
  return false;
}

WORD PageChangeMode(DWORD mapped, WORD booklet, WORD layoutType) {
  // Kind and mode are corrected separately. 0x0802 with a booklet on a plain layout gives kind 1
  // and keeps mode 8, so 0x0801; without a booklet kind 2 stays and mode 8 falls to 1, so 0x0102.
  WORD kind = static_cast<WORD>(mapped & 0xFF);
  WORD mode = static_cast<WORD>((mapped >> 8) & 0xFF);
  if (kind == 2 || kind == 5 || kind == 6) {
    if (booklet != 0) kind = 1;
  } else if (kind != 1) {
    kind = 1;
  }
  if (mode == 4) {
    if (booklet != 0) mode = 1;
  } else if (mode == 8) {
    // Mode 8 is the reverse of mode 4: it survives only with a booklet, and then only on a plain
    // layout.
    if (!(booklet != 0 && layoutType == JFLAYOUT_PLAIN)) mode = 1;
  } else if (mode != 1 && mode != 2) {
    mode = 1;
  }
  return static_cast<WORD>((mode << 8) | kind);
}

// A FALSE result does not mean an empty record: from the layout step on, *rec holds what was
// worked out so far. The DEVMODE can also have been changed by then.
BOOL GetJobFinishConfig(_MCB* mcb, _CDEVMODE* dm, JOBFINISHREC* rec, BOOL* embedAll) {
  if (rec == nullptr) return FALSE;
  // 1.
  *rec = JOBFINISHREC{};
  // Cleared at the start and set only in the last step, so it is FALSE on every refusal.
  if (embedAll != nullptr) *embedAll = FALSE;
  const JFDATA* jf = JfDescriptor(mcb);
  if (jf == nullptr || dm == nullptr) return FALSE;
  JOBFINISHREC& r = *rec;
  // Shared by the steps below. A failed Mapped leaves the previous step's value in it, so each use
  // is guarded by that call's result.
  DWORD v = 0;

  // 2-3.
  ApplyLayout(mcb, jf, dm, r);
  // 4.
  if (r.wLayoutType >= JFLAYOUT_FIT && r.wLayoutType <= JFLAYOUT_POSTER) r.wJobFinishFlags |= JFREC_LAYOUT;
  if (r.wLayoutType == JFLAYOUT_POSTER) {
    r.wPosterOverlap = jf->vrPosterOverlap != 0 ? static_cast<WORD>(JfValue(mcb, dm, jf->vrPosterOverlap)) : WORD{0};
  }
  // 5.
  r.wBooklet = Mapped(mcb, dm, jf->vrBindOption, jf->BindMap, &v) && v <= 1 ? static_cast<WORD>(v) : WORD{0};
  // Tested after the layout's fallbacks: an N-up that became plain can still be a booklet, while a
  // working N-up drops it.
  if (r.wBooklet != 0) {
    if (r.wLayoutType == JFLAYOUT_PLAIN || r.wLayoutType == JFLAYOUT_SCALED_BOOKLET) {
      r.wJobFinishFlags &= static_cast<WORD>(~JFREC_PAD_SIGNATURES);
      r.wBookletGutter = r.wBookletCreep = r.wSignaturePages = 0;
    } else {
      r.wBooklet = 0;
    }
  }
  // 6.
  ApplyBorder(mcb, jf, dm, r);
  // 7.
  r.wReserved49 = 0;
  r.wPosition = Mapped(mcb, dm, jf->vrPosition, jf->PositionMap, &v) && IsPosition(v) ? static_cast<WORD>(v) : kDefaultPosition;
  DWORD change = kDefaultPageChange;
  if (!Mapped(mcb, dm, jf->vrPageChange, jf->PageChangeMap, &change)) change = kDefaultPageChange;
  // Uses the booklet and layout as settled above, so it cannot move ahead of those steps.
  r.wPageChangeMode = PageChangeMode(change, r.wBooklet, r.wLayoutType);
  r.wBorderUnits = jf->vrBorderUnits != 0 ? static_cast<WORD>(JfValue(mcb, dm, jf->vrBorderUnits)) : WORD{0};
  r.wPageOrder = Mapped(mcb, dm, jf->vrPrintOrder, jf->PrintOrderMap, &v) && v >= 1 && v <= 5 ? static_cast<WORD>(v) : WORD{1};
  // 8.
  if (r.wLayoutType == JFLAYOUT_POSTER && dm->dm.dmDuplex != 1) dm->dm.dmDuplex = 1;
  // 9.
  r.wJobFinishFlags &= static_cast<WORD>(~(JFREC_MESSAGE_ID | JFREC_MESSAGE_TEXT));
  if ((jf->dwJfFlags & JFDATA_NO_PLAYER_DUPLEX) == 0 && !EvalJfCondition(mcb, jf->lpNoDuplexDep, dm) &&
      dm->dm.dmDuplex != 1) {
    // The poster step has already set dmDuplex to 1 for a poster, so this step does not flag one
    // as duplex.
    r.wJobFinishFlags |= JFREC_DUPLEX;
    if (EvalJfCondition(mcb, jf->lpDuplexExtraDep, dm)) r.wJobFinishFlags |= JFREC_DUPLEX_REVERSE;
  }
  // 10.
  if ((jf->dwJfFlags & JFDATA_NO_PLAYER_COLLATE) == 0 && !EvalJfCondition(mcb, jf->lpNoCollateDep, dm) &&
      dm->dm.dmCollate == DMCOLLATE_TRUE && dm->dm.dmCopies > 1) {
    // Collation is taken over only for more than one copy.
    r.wJobFinishFlags |= JFREC_COLLATE;
  }
  // 11.
  if ((r.wBooklet != 0 || (r.wJobFinishFlags & JFREC_NUP) != 0) && EvalJfCondition(mcb, jf->DepRightToLeft, dm)) {
    r.wJobFinishFlags |= JFREC_RIGHT_TO_LEFT;
  }
  // 12.
  r.RotationRec = DefaultRotationRec();
  // The default rotation stays in place when the map, the reference or a valid index is missing.
  if (jf->RotationMap.lpEntries != nullptr && jf->vrRotationRule != 0) {
    const INT index = JfValue(mcb, dm, jf->vrRotationRule);
    if (index >= 0 && static_cast<DWORD>(index) < jf->RotationMap.dwCount) {
      SetRotationRec(&jf->RotationMap.lpEntries[index], &r.RotationRec, FALSE);
    }
  }
  // 13.
  if (!NeededOrForced(mcb, jf, dm, r)) return FALSE;
  // 14.
  const auto* table = static_cast<const COREFUNCTABLE*>(mcb->lpPDLFuncTable);
  const auto check =
      table != nullptr ? reinterpret_cast<PFN_PDLCHECKJOBFINISH>(table->apfnSlots[CORE_SLOT_CHECKJOBFINISH]) : nullptr;
  // The check receives the record itself and can alter it, so a refusal is not final: the need is
  // judged again on what it left. A refusal that reports a font download ends the decision at
  // once.
  if (check != nullptr) {
    BOOL downloadingFont = FALSE;
    if (!check(mcb, dm, &r, &downloadingFont)) {
      if (downloadingFont) return FALSE;
      if (!NeededOrForced(mcb, jf, dm, r)) return FALSE;
    }
  }
  // 15.
  if (mcb->pfnModelJobFinishCallBack != nullptr) {
    // Only a return value of 1 together with a non-zero dwVeto stops the job; any other answer
    // lets it go on.
    JFVETOQUERY q{sizeof(JFVETOQUERY), JFQUERY_VETO, 0};
    if (mcb->pfnModelJobFinishCallBack(mcb, nullptr, dm, nullptr, JFQUERY_VETO, &q) == 1 && q.dwVeto != 0) return FALSE;
  }
  // 16.
  if (embedAll != nullptr) *embedAll = EvalJfCondition(mcb, jf->lpEmbedFontsDep, dm);
  return TRUE;
}

}  // namespace velq::finishing
