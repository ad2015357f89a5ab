// The rendering side's condition evaluator, `pdlEvaluateDependencies` (slot 29 of the core's
// function table). Programs are postfix tokens ended by -10 (model/condition_ops.h); the two
// buffers are complete _CDEVMODE images laid out as the control block says.
#pragma once

#include "model/mcb.h"
#include "platform/base/types.h"

#define EVAL_STACK_SIZE 50

// The evaluation stack: a push onto a full stack is dropped, a pop from an empty one gives 0.
typedef struct _EVALSTACK {
  INT iCount;
  INT aValues[EVAL_STACK_SIZE];
} EVALSTACK;

void StackPush(EVALSTACK* stack, INT value);
INT StackPop(EVALSTACK* stack);

// The result of `program` (1 for a NULL program). Buffer A is selected at the start; bufferB may
// be NULL. Every place read or written lies inside the block's iCompleteDevmodeSize bytes of its
// buffer: a place outside it or in a NULL buffer reads 0 and is never written; without a block no
// place is known and every reference reads 0. Division and remainder by 0, and INT_MIN / -1,
// give 0.
INT pdlEvaluateDependencies(const _MCB* mcb, const INT* program, void* bufferA, void* bufferB, INT extra);
