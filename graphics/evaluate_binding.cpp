// The rendering side's binding of the model layer's condition evaluator.
#include "graphics/evaluate_binding.h"

#include "model/evaluate.h"
#include "pscore/pdev/functable.h"

namespace velq::graphics {

// Lets the model layer evaluate conditions through whichever PostScript core a block uses: the
// evaluator is looked up in the block's own function table at each call, so blocks with different
// cores can coexist.
INT EvaluateDependencies(const _MCB* mcb, const INT* program, void* bufferA, void* bufferB, INT extra) {
  if (mcb == nullptr || mcb->lpPDLFuncTable == nullptr) return 0;
  const auto* table = static_cast<const COREFUNCTABLE*>(mcb->lpPDLFuncTable);
  const auto evaluate = reinterpret_cast<PFN_PDLEVALUATEDEPENDENCIES>(table->apfnSlots[CORE_SLOT_EVALUATEDEPENDENCIES]);
  // An unfilled slot counts as not true, like a missing table.
  if (evaluate == nullptr) return 0;
  return evaluate(mcb, program, bufferA, bufferB, extra);
}

void BindRenderingEvaluator() { BindEvaluateDependencies(&EvaluateDependencies); }

}  // namespace velq::graphics
