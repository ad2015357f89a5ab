// The rendering side's condition evaluator: the model layer's EvaluateDependencies reaches the
// PostScript core's evaluator (slot 29 of the block's core table) through this binding.
#pragma once

#include "model/mcb.h"
#include "platform/base/types.h"

namespace velq::graphics {

// Slot 29 of the block's lpPDLFuncTable with the same arguments; 0 (not true) for a block without
// a core table.
INT EvaluateDependencies(const _MCB* mcb, const INT* program, void* bufferA, void* bufferB, INT extra);

// Binds EvaluateDependencies as the model layer's evaluator of this module.
void BindRenderingEvaluator();

}  // namespace velq::graphics
