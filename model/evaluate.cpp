// The host's evaluator binding.
#include "model/evaluate.h"

#include <atomic>

namespace {
std::atomic<PFN_EVALUATEDEPENDENCIES> gEvaluator{nullptr};
}  // namespace

void BindEvaluateDependencies(PFN_EVALUATEDEPENDENCIES evaluator) { gEvaluator.store(evaluator); }

PFN_EVALUATEDEPENDENCIES BoundEvaluateDependencies() { return gEvaluator.load(); }

INT EvaluateDependencies(const _MCB* mcb, const INT* program, void* bufferA, void* bufferB, INT extra) {
  // Tested before the evaluator, so unconditional entries hold even with none bound.
  if (program == nullptr) return 1;
  // Loaded once, so the null test and the call use the same pointer even if another thread rebinds
  // in between.
  const PFN_EVALUATEDEPENDENCIES evaluator = gEvaluator.load();
  return evaluator != nullptr ? evaluator(mcb, program, bufferA, bufferB, extra) : 0;
}
