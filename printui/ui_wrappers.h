// The wrappers through which the model layer, the rules and the overlay manager reach the UI core:
// each forwards to one entry of the block's UI function table and answers its failure value, with
// no call, when the block has no table (a missing UI core).
#pragma once

#include "model/mcb.h"
#include "platform/base/types.h"

namespace velq::printui {

// Entry 13 (block, program, buffer A, buffer B, extra); 0 (not true) without a table, as the
// model layer answers without an evaluator.
INT EvaluateDependencies(const _MCB* mcb, const INT* program, void* bufferA, void* bufferB, INT extra);

// Entry 1 (block, info); TRUE for a NULL block or one without a table.
BOOL QueryPrintEx(_MCB* mcb, void* info);

// Entry 28 (page window, pairs), without the block; 0 without a table.
INT EnumPageWindowHandles(const _MCB* mcb, void* pageWindow, void* pairs);

// Binds EvaluateDependencies as the model layer's evaluator of this module.
void BindUiEvaluator();

}  // namespace velq::printui
