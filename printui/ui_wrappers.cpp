// The UI side's wrappers of UI-core entries 1, 13 and 28.
#include "printui/ui_wrappers.h"

#include "model/evaluate.h"
#include "printui/ui_functable.h"

namespace velq::printui {
namespace {

// Gives null when the block, its table or the slot is missing, and each wrapper then picks its own
// default. The cast checks nothing: F must match the entry number, and index must stay below
// UIFUNCTABLE_ENTRIES.
template <typename F>
F Entry(const _MCB* mcb, int index) {
  if (mcb == nullptr || mcb->lpUIFuncTable == nullptr) return nullptr;
  const auto* table = static_cast<const UIFUNCTABLE*>(mcb->lpUIFuncTable);
  return reinterpret_cast<F>(table->apfnEntries[index]);
}

}  // namespace

INT EvaluateDependencies(const _MCB* mcb, const INT* program, void* bufferA, void* bufferB, INT extra) {
  const auto entry = Entry<PFN_UIEVALUATEDEPENDENCIES>(mcb, UIFUNC_EVALUATEDEPENDENCIES);
  return entry != nullptr ? entry(mcb, program, bufferA, bufferB, extra) : 0;
}

// Without the entry the answer is TRUE, where the other wrappers give 0.
BOOL QueryPrintEx(_MCB* mcb, void* info) {
  const auto entry = Entry<PFN_UIDEVQUERYPRINTEX>(mcb, UIFUNC_DEVQUERYPRINTEX);
  return entry != nullptr ? entry(mcb, info) : TRUE;
}

// The block only serves to find the table; the entry itself does not receive it.
INT EnumPageWindowHandles(const _MCB* mcb, void* pageWindow, void* pairs) {
  const auto entry = Entry<PFN_UIENUMPAGEWINDOWHANDLES>(mcb, UIFUNC_ENUMPAGEWINDOWHANDLES);
  return entry != nullptr ? entry(pageWindow, pairs) : 0;
}

void BindUiEvaluator() { BindEvaluateDependencies(&EvaluateDependencies); }

}  // namespace velq::printui
