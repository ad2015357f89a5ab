// The action-list interpreter: the opcodes other than the framed record, the texts and the
// error-tolerant wrapper.
#include "pscore/actions/action_list.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "model/setting_ids.h"
#include "pscore/actions/action_list_run.h"
#include "pscore/output/formatter.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"
#include "pscore/output/writer.h"

namespace setting = velq::model::setting;

namespace velq::pscore {

// Walks arrays of opcode entries and turns them into PostScript output and changes to the PDEV.
// RunActionList fixes the guard and encapsulation state, then RunEntries hands the entries to
// Execute one by one. An opcode that names another list goes through CallSubList, which enters
// RunEntries again one level deeper. The ActionFlow result carries an end or a nesting stop back
// up through all the open lists, while a return ends just the list it stands in. Values in the
// PDEV or the settings image are reached through bounded places, and an entry whose place cannot
// be found writes nothing.
const char kGuardOpen[] = "/DSC cdd def { ";
// After an error the text compares cdd with the value that kGuardOpen stored in DSC. If cdd is
// lower, the procset is begun again; otherwise one "end" runs for each step of difference. With
// DSC 5 and cdd 7 the loop runs for 1 and 2, giving two "end"s; with equal values it does not run.
const char kGuardClose[] =
    "}stopped { cdd DSC lt { QVZ_PS_97 begin }\n{1 1 cdd DSC sub {pop end } for } ifelse } if \n";

namespace {

// Bounds the group number in ListGroup and sizes its table, so a new group needs both changed
// together.
constexpr INT kListGroupCount = 6;

// Copies the bytes because a list's byte offset need not be aligned for an INT. The place must
// come from LocateValue with a width of sizeof(INT), which ensures the room.
INT ReadValue(const ActionPlace& p) {
  INT v;
  std::memcpy(&v, p.address, sizeof v);
  return v;
}

void WriteValue(const ActionPlace& p, INT v) { std::memcpy(p.address, &v, sizeof v); }

// The operand points to a reference that in turn points to the text, so either pointer may be
// NULL; callers then skip the entry.
const ACTIONTEXT* TextOf(const ACTIONENTRY* e) {
  const auto* ref = static_cast<const ACTIONTEXTREF*>(e->lpOperand);
  return ref != nullptr ? ref->lpText : nullptr;
}

// The PPD list groups of the model's PostScript record, by number.
const ACTIONENTRY* ListGroup(const PDEV* pdev, DWORD number) {
  const PSL2DATA* p = CorePSL2Data(pdev->header.lpMCB);
  // The number is unsigned, so this one test covers every value outside 0 to 5. The NULL answer
  // makes CallSubList run nothing.
  if (p == nullptr || number >= kListGroupCount) return nullptr;
  // The order is part of the list format: the lists store the index, so 0 is the prolog and 5 the
  // abort list.
  const ACTIONENTRY* const groups[kListGroupCount] = {p->lpActPrologPPD,    p->lpActStartDocPPD, p->lpActStartPagePPD,
                                                      p->lpActEndPagePPD,   p->lpActEndDocPPD,   p->lpActAbortDocPPD};
  return groups[number];
}

// Calls the action function of the first add-on whose table carries the wanted id. The search ends
// at that match even if it has no action function.
void RunAddOn(PDEV* pdev, const ACTIONADDON* op, _CDEVMODE* bufferA) {
  _MCB* mcb = pdev->header.lpMCB;
  const ADDONENTRY* addOns = McbAddOns(mcb);
  for (INT i = 0; i < mcb->iNumberOfAddOns; ++i) {
    const ADDONFUNCTABLE* table = addOns[i].lpAddOnFuncTable;
    if (table == nullptr || table->iAddOnId != op->iAddOnId) continue;
    if (table->pfnAction != nullptr) {
      // The add-on's two settings parts are found from the buffer of this run, so a list played on
      // a snapshot copy hands over the snapshot's values.
      BYTE* settings = reinterpret_cast<BYTE*>(bufferA);
      reinterpret_cast<PFN_ADDONACTION>(table->pfnAction)(mcb, pdev, bufferA, op->iOperandA, op->iAddOnId,
                                                          op->iOperandB, pdev->header.iPageCount,
                                                          settings + addOns[i].iOffsetDS,
                                                          settings + addOns[i].iOffsetPS);
    }
    return;
  }
}

void Select(PDEV* pdev, const ACTIONSELECT* op, _CDEVMODE* bufferA) {
  const ActionPlace p = LocateValue(pdev, bufferA, op->iSelector, op->iOffset, sizeof(INT));
  if (p.address == nullptr || op->lpTable == nullptr) return;
  const INT v = ReadValue(p);
  const ACTIONTEXT* e = op->lpTable;
  // The table has no count, so it is walked up to its end marker. A value of 1 picks the second
  // entry; a negative value or one past the table stops on the end entry itself, whose text then
  // serves as the default.
  for (INT i = 0; e->iMarker != ACTIONTEXT_TABLE_END && i != v; ++i) ++e;
  WriteActionText(pdev, e);
}

void WriteDecimal(PDEV* pdev, const ACTIONFIELD* op, _CDEVMODE* bufferA) {
  const ActionPlace p = LocateValue(pdev, bufferA, op->iSelector, op->iOffset, sizeof(INT));
  if (p.address == nullptr) return;
  // The longest INT, -2147483648, takes 11 characters and a terminating zero, which fits.
  char text[16];
  const size_t n = FormatString(text, sizeof text, "%d", ReadValue(p));
  WriteBytes(pdev->out, text, static_cast<DWORD>(n), kModePostScript);
}

void WriteFieldText(PDEV* pdev, const ACTIONFIELD* op, _CDEVMODE* bufferA) {
  const ActionPlace p = LocateText(pdev, bufferA, op->iSelector, op->iOffset);
  if (p.address == nullptr) return;
  // A text that fills its field has no terminating zero, so the search is limited to the room that
  // LocateText measured.
  const size_t n = strnlen(reinterpret_cast<const char*>(p.address), p.room);
  if (n > 0) WriteBytes(pdev->out, p.address, static_cast<DWORD>(n), kModePostScript);
}

// Most values only set or clear a switch that is acted on later; PlaySnapshot, for example, reads
// fCopyShadowAfterRecord. Only ACTIONFLAG_COPY_SHADOW_NOW copies at once. An unknown value changes
// nothing.
void SetFlags(PDEV* pdev, INT value, _CDEVMODE* bufferA) {
  switch (value) {
    case ACTIONFLAG_SHADOW_AT_PAGE_START: pdev->fCopyShadowAtPageStart = TRUE; break;
    case ACTIONFLAG_NO_SHADOW_AT_PAGE_START: pdev->fCopyShadowAtPageStart = FALSE; break;
    case ACTIONFLAG_SHADOW_AT_PAGE_END: pdev->fCopyShadowAtPageEnd = TRUE; break;
    case ACTIONFLAG_NO_SHADOW_AT_PAGE_END: pdev->fCopyShadowAtPageEnd = FALSE; break;
    case ACTIONFLAG_SHADOW_AFTER_RECORD: pdev->out.records.fCopyShadowAfterRecord = TRUE; break;
    case ACTIONFLAG_NO_SHADOW_AFTER_RECORD: pdev->out.records.fCopyShadowAfterRecord = FALSE; break;
    case ACTIONFLAG_COPY_SHADOW_NOW:
      // Reads iDevmodeSize bytes, so buffer A must be at least that long, as the copy made by
      // PlaySnapshot is.
      std::memcpy(ShadowCopy(pdev), bufferA, static_cast<size_t>(pdev->header.iDevmodeSize));
      break;
    case ACTIONFLAG_CLEAR_SHADOW_FLAGS:
      pdev->fCopyShadowAtPageStart = FALSE;
      pdev->fCopyShadowAtPageEnd = FALSE;
      pdev->out.records.fCopyShadowAfterRecord = FALSE;
      break;
    default: break;
  }
}

// The loop: the variable runs from the start value towards the end value by the step (a step of 0
// makes one pass), and is given back its own value afterwards.
ActionFlow RunLoop(ActionRun& run, const ACTIONLOOP* op, _CDEVMODE* bufferA, int depth) {
  PDEV* pdev = run.pdev;
  // Both limits are evaluated once, before the variable is first written, so neither the variable
  // nor the body can move them. They are held in 64 bits so that adding the step cannot overflow.
  const int64_t first = EvaluateOnPDEV(pdev, op->lpStart, bufferA);
  const int64_t last = EvaluateOnPDEV(pdev, op->lpEnd, bufferA);
  const ActionPlace var = LocateValue(pdev, bufferA, op->iSelector, op->iOffset, sizeof(INT));
  const INT saved = var.address != nullptr ? ReadValue(var) : 0;
  const int64_t step = op->iStep;
  ActionFlow flow = ActionFlow::kNext;
  // The sign of the step chooses the test: 1 to 5 by 2 runs for 1, 3 and 5, and 3 to 1 by -1 runs
  // for 3, 2 and 1. A start already past the end in that direction makes no pass.
  for (int64_t v = first; step <= 0 ? v >= last : v <= last; v += step) {
    // The count lives in v and is stored anew for each pass, so a body that changes the variable
    // does not change the number of passes.
    if (var.address != nullptr) WriteValue(var, static_cast<INT>(v));
    flow = CallSubList(run, op->lpBody, bufferA, depth);
    // A next value outside the INT range could not be stored in the variable, so the loop ends
    // before it.
    if (flow != ActionFlow::kNext || step == 0 || v + step > INT_MAX || v + step < INT_MIN) break;
  }
  // The loop is left by break and not by return, so the variable is restored even when the whole
  // run is ending.
  if (var.address != nullptr) WriteValue(var, saved);
  return flow;
}

// Carries out one entry. Opcodes with a sub-list return that list's flow, so an end inside it
// reaches RunEntries; the others return kNext, as do unknown opcodes and missing operands. The
// depth goes on unchanged, since CallSubList does the counting.
ActionFlow Execute(ActionRun& run, const ACTIONENTRY* e, _CDEVMODE* bufferA, int depth) {
  PDEV* pdev = run.pdev;
  switch (e->dwOpcode) {
    case ACTION_IF: {
      const auto* op = static_cast<const ACTIONCONDITION*>(e->lpOperand);
      if (op == nullptr) return ActionFlow::kNext;
      const bool holds = EvaluateOnPDEV(pdev, op->lpCondition, bufferA) != 0;
      // Either branch may be NULL, which CallSubList takes as nothing to do.
      return CallSubList(run, holds ? op->lpThen : op->lpElse, bufferA, depth);
    }
    case ACTION_SNIPPET:
      if (const ACTIONTEXT* t = TextOf(e)) RunBuiltInSnippet(pdev, t);
      return ActionFlow::kNext;
    case ACTION_ADDON:
      if (e->lpOperand != nullptr) RunAddOn(pdev, static_cast<const ACTIONADDON*>(e->lpOperand), bufferA);
      return ActionFlow::kNext;
    case ACTION_TEXT:
      if (const ACTIONTEXT* t = TextOf(e)) WriteActionText(pdev, t);
      return ActionFlow::kNext;
    case ACTION_SELECT:
      if (e->lpOperand != nullptr) Select(pdev, static_cast<const ACTIONSELECT*>(e->lpOperand), bufferA);
      return ActionFlow::kNext;
    case ACTION_DECIMAL:
      if (e->lpOperand != nullptr) WriteDecimal(pdev, static_cast<const ACTIONFIELD*>(e->lpOperand), bufferA);
      return ActionFlow::kNext;
    case ACTION_FIELDTEXT:
      if (e->lpOperand != nullptr) WriteFieldText(pdev, static_cast<const ACTIONFIELD*>(e->lpOperand), bufferA);
      return ActionFlow::kNext;
    case ACTION_CALLBACK: {
      const auto* op = static_cast<const ACTIONCALLBACK*>(e->lpOperand);
      _MCB* mcb = pdev->header.lpMCB;
      if (op != nullptr && mcb->pfnModelWriteCallBack != nullptr) {
        mcb->pfnModelWriteCallBack(mcb, pdev, bufferA, op->iId, op->iValue, pdev->header.iPageCount);
      }
      return ActionFlow::kNext;
    }
    case ACTION_LISTGROUP: {
      const ACTIONTEXT* t = TextOf(e);
      // Here dwLength is not a length but the group number. List groups are left out while the job
      // is being disabled.
      if (t == nullptr || (pdev->out.dwJobFlags & kJobDisabling) != 0) return ActionFlow::kNext;
      return CallSubList(run, ListGroup(pdev, t->dwLength), bufferA, depth);
    }
    case ACTION_RECORD:
      if (e->lpOperand == nullptr) return ActionFlow::kNext;
      return RunRecordOpcode(run, static_cast<const ACTIONRECORD*>(e->lpOperand), bufferA, depth);
    case ACTION_LOOP:
      if (e->lpOperand == nullptr) return ActionFlow::kNext;
      return RunLoop(run, static_cast<const ACTIONLOOP*>(e->lpOperand), bufferA, depth);
    case ACTION_CALL:
      return CallSubList(run, static_cast<const ACTIONENTRY*>(e->lpOperand), bufferA, depth);
    case ACTION_FLAGS:
      // The flag value sits in the entry itself, not behind lpOperand.
      SetFlags(pdev, e->iValue, bufferA);
      return ActionFlow::kNext;
    case ACTION_INJECT: {
      const auto* op = static_cast<const ACTIONINJECT*>(e->lpOperand);
      return op != nullptr ? CallSubList(run, op->lpAlternative, bufferA, depth) : ActionFlow::kNext;
    }
    default:
      return ActionFlow::kNext;
  }
}

// Runs entries until a return, an end or a flow other than kNext. There is no count, so each list
// must close with ACTION_RETURN or ACTION_END.
ActionFlow RunEntries(ActionRun& run, const ACTIONENTRY* list, _CDEVMODE* bufferA, int depth) {
  for (const ACTIONENTRY* e = list;; ++e) {
    if (e->dwOpcode == ACTION_RETURN) return ActionFlow::kReturn;
    if (e->dwOpcode == ACTION_END) return ActionFlow::kEnd;
    const ActionFlow flow = Execute(run, e, bufferA, depth);
    if (flow != ActionFlow::kNext) return flow;
  }
}

}  // namespace

// depth is the number of return addresses the run holds.
ActionFlow CallSubList(ActionRun& run, const ACTIONENTRY* list, _CDEVMODE* bufferA, int depth) {
  if (list == nullptr) return ActionFlow::kNext;
  // The outermost list runs at depth 0, so 16 sub-lists can be open inside one another and the
  // call for a seventeenth stops the run.
  if (depth >= kActionReturnDepth) return ActionFlow::kTooDeep;
  const ActionFlow flow = RunEntries(run, list, bufferA, depth + 1);
  // Only a return is absorbed here; kEnd and kTooDeep must pass through to stop the calling lists
  // too.
  return flow == ActionFlow::kReturn ? ActionFlow::kNext : flow;
}

// Reads the settings at the time of the call, while pdev->fEncapsulated keeps the answer from the
// start of the run.
BOOL IsEncapsulatedOutput(const PDEV* pdev) {
  const CoreSettings& s = Settings(pdev);
  return GetSetting(s, setting::iOutputDestination) == 2 || GetSetting(s, setting::iMacroMode) == 1;
}

BOOL RunActionList(PDEV* pdev, const ACTIONENTRY* list, _CDEVMODE* bufferA, const PAPERGEOMETRY* geometry) {
  if (list == nullptr) return TRUE;
  // Taken once for each run, so an action that changes these settings does not switch the guard or
  // the encapsulation state midway. A NULL list returns before this and leaves both as they were.
  pdev->fStoppedGuard = GetSetting(Settings(pdev), setting::fDSC) != 0 ? TRUE : FALSE;
  pdev->fEncapsulated = IsEncapsulatedOutput(pdev);
  ActionRun run{pdev, geometry};
  // A return from the list itself pops an empty return stack: the run is over.
  return RunEntries(run, list, bufferA, 0) == ActionFlow::kTooDeep ? FALSE : TRUE;
}

void WriteActionText(PDEV* pdev, const ACTIONTEXT* text) {
  if ((text->dwFlags & ACTIONTEXT_NOT_ENCAPSULATED) != 0 && pdev->fEncapsulated) return;
  if (text->lpText == nullptr) {
    // Without a text pointer the entry names a resource; an id outside 1 to 65535 writes nothing.
    if (text->iResourceId >= 1 && text->iResourceId <= 0xFFFF) SendPSResource(pdev, text->iResourceId);
    return;
  }
  // Only the low byte gives the kind of text. Hex texts and resources return before the guard is
  // looked at, so their guard flags have no effect.
  if ((text->dwFlags & 0xFF) == ACTIONTEXT_HEX) {
    WriteHexText(pdev->out, text->lpText, text->dwLength);
    return;
  }
  if (text->dwLength == 0) return;
  const bool guard = pdev->fStoppedGuard != 0;
  // Opening and closing have separate flags, so one guard can span several texts; the lists must
  // keep the two in pairs.
  if (guard && (text->dwFlags & ACTIONTEXT_OPEN_GUARD) != 0) OpenGuard(pdev);
  WriteBytes(pdev->out, text->lpText, text->dwLength, kModePostScript);
  if (guard && (text->dwFlags & ACTIONTEXT_CLOSE_GUARD) != 0) CloseGuard(pdev);
}

// The size is reduced by one to keep the terminating zero out of the output.
void OpenGuard(PDEV* pdev) { WriteBytes(pdev->out, kGuardOpen, sizeof kGuardOpen - 1, kModePostScript); }

void CloseGuard(PDEV* pdev) { WriteBytes(pdev->out, kGuardClose, sizeof kGuardClose - 1, kModePostScript); }

void ForgetGraphicsState(PDEV* pdev) {
  InitGraphicsState(pdev);
  ClearFontRecords(pdev);
  // Only the named bits are cleared, here and in the job flags; the rest of each word is kept.
  pdev->gs.fGState &= ~kGStateProcedureFlags;
  pdev->out.dwJobFlags &= ~kJobProcsetBits;
}

}  // namespace velq::pscore
