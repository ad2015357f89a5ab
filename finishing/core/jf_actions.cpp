// jfRunActionList: a loop over the entries with an explicit return stack.
#include "finishing/core/jf_actions.h"

#include "model/mcb.h"
#include "pscore/pdev/functable.h"

namespace velq::finishing {
namespace {

// Walks an action list entry by entry for one PDEV and one devmode. A condition entry chooses a
// sub-list that runs in the same loop, while the entry that called it waits on a fixed array until
// a return opcode resumes after it. The conditions, add-on actions and model callback are all
// reached through function pointers found from the PDEV's _MCB, and each kind is passed the PDEV's
// current page count.
BYTE* PdevBytes(PDEVHEADER* pdev) { return reinterpret_cast<BYTE*>(pdev); }

// The PDEV's change-detection copy, when its offset lies inside the PDEV's record.
_CDEVMODE* ShadowOf(PDEVHEADER* pdev) {
  if (pdev->iShadowDevmodeOffset < static_cast<INT>(sizeof(PDEVHEADER))) return nullptr;
  return reinterpret_cast<_CDEVMODE*>(PdevBytes(pdev) + pdev->iShadowDevmodeOffset);
}

// A missing table or evaluator counts as false, so the caller goes on with lpElse instead of
// stopping the run.
bool Holds(PDEVHEADER* pdev, const INT* program, _CDEVMODE* dm) {
  const _MCB* mcb = pdev->lpMCB;
  const auto* table = static_cast<const COREFUNCTABLE*>(mcb->lpPDLFuncTable);
  if (table == nullptr) return false;
  const auto evaluate = reinterpret_cast<PFN_PDLEVALUATEDEPENDENCIES>(table->apfnSlots[CORE_SLOT_EVALUATEDEPENDENCIES]);
  if (evaluate == nullptr) return false;
  return evaluate(mcb, program, dm, ShadowOf(pdev), pdev->iPageCount) != 0;
}

// The first add-on with a matching id settles the search: if it has no action or its offsets are
// out of range, nothing runs and later duplicates are not tried.
void RunAddOn(PDEVHEADER* pdev, const ACTIONADDON* op, _CDEVMODE* dm) {
  _MCB* mcb = pdev->lpMCB;
  const ADDONENTRY* addOns = McbAddOns(mcb);
  for (INT i = 0; i < mcb->iNumberOfAddOns; ++i) {
    const ADDONENTRY& a = addOns[i];
    if (a.lpAddOnFuncTable == nullptr || a.lpAddOnFuncTable->iAddOnId != op->iAddOnId) continue;
    const auto action = reinterpret_cast<PFN_ADDONACTION>(a.lpAddOnFuncTable->pfnAction);
    if (action == nullptr) return;
    // The parts must lie inside the image.
    const INT size = mcb->iCompleteDevmodeSize;
    if (a.iOffsetDS < 0 || a.iOffsetDS > size || a.iOffsetPS < 0 || a.iOffsetPS > size) return;
    BYTE* base = reinterpret_cast<BYTE*>(dm);
    action(mcb, pdev, dm, op->iOperandA, op->iAddOnId, op->iOperandB, pdev->iPageCount, base + a.iOffsetDS,
           base + a.iOffsetPS);
    return;
  }
}

}  // namespace

BOOL jfRunActionList(PDEVHEADER* pdev, const ACTIONENTRY* list, _CDEVMODE* dm) {
  if (list == nullptr || pdev == nullptr || pdev->lpMCB == nullptr) return TRUE;
  const ACTIONENTRY* stack[JF_ACTION_RETURN_DEPTH];
  int depth = 0;
  for (const ACTIONENTRY* e = list;;) {
    switch (e->dwOpcode) {
      case ACTION_RETURN:
        // A return from the list itself ends the run; else go on after the `if` that called.
        if (depth == 0) return TRUE;
        // The stack holds the calling `if` itself; without the + 1 its condition would be
        // evaluated again.
        e = stack[--depth] + 1;
        continue;
      // Unlike a return, this ends the whole run at any depth.
      case ACTION_END:
        return TRUE;
      case ACTION_IF: {
        const auto* op = static_cast<const ACTIONCONDITION*>(e->lpOperand);
        if (op != nullptr) {
          const ACTIONENTRY* sub = Holds(pdev, op->lpCondition, dm) ? op->lpThen : op->lpElse;
          if (sub != nullptr) {
            // Tested before the push, so the 51st pending call stops the run; actions already
            // carried out are not undone.
            if (depth == JF_ACTION_RETURN_DEPTH) return FALSE;
            stack[depth++] = e;
            e = sub;
            continue;
          }
        }
        // With no operand or no list for the outcome, the entry acts as an empty branch and the
        // walk moves on.
        break;
      }
      case ACTION_ADDON:
        if (e->lpOperand != nullptr) RunAddOn(pdev, static_cast<const ACTIONADDON*>(e->lpOperand), dm);
        break;
      case ACTION_CALLBACK: {
        const auto* op = static_cast<const ACTIONCALLBACK*>(e->lpOperand);
        _MCB* mcb = pdev->lpMCB;
        if (op != nullptr && mcb->pfnModelWriteCallBack != nullptr) {
          mcb->pfnModelWriteCallBack(mcb, pdev, dm, op->iId, op->iValue, pdev->iPageCount);
        }
        break;
      }
      default:
        break;
    }
    ++e;
  }
}

}  // namespace velq::finishing
