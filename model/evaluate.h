// `EvaluateDependencies`: the condition evaluator the model layer calls. The model layer never
// links one: each host binds its own (the graphics DLL the PostScript core's slot 29, the printer
// interface DLL the UI core's entry), and tests bind one of theirs.
#pragma once

#include "platform/base/types.h"

struct _MCB;

typedef INT (*PFN_EVALUATEDEPENDENCIES)(const _MCB* mcb, const INT* program, void* bufferA, void* bufferB,
                                        INT extra);

// Binds the evaluator of this module (NULL unbinds). Process-wide; binding is thread-safe.
void BindEvaluateDependencies(PFN_EVALUATEDEPENDENCIES evaluator);
PFN_EVALUATEDEPENDENCIES BoundEvaluateDependencies();

// The result of `program` over the two buffers: 1 for a NULL program; 0 when no evaluator is bound.
INT EvaluateDependencies(const _MCB* mcb, const INT* program, void* bufferA, void* bufferB, INT extra);
