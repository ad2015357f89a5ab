// The job-finishing decision: whether a job needs the job-finishing core, and the job's finishing
// record built from its DEVMODE and the model's descriptor.
#pragma once

#include "model/jobfinish.h"
#include "model/mcb.h"
#include "platform/base/types.h"

namespace velq::finishing {

// Builds *rec from dm and the block's descriptor; non-zero when the job needs finishing (or is
// forced through it). *embedAll receives the embed-all-fonts condition. A poster (layout type 6)
// turns a duplex DEVMODE into simplex. Every option value that indexes a map is bounded by the
// map's length; a value outside it takes the step's default.
BOOL GetJobFinishConfig(_MCB* mcb, _CDEVMODE* dm, JOBFINISHREC* rec, BOOL* embedAll);

// Whether a border kind (low byte where, high byte the line kind) is valid for a layout type.
bool IsBorderValid(WORD borderKind, WORD layoutType);

// The page-change mode word that a mapped value gives for a booklet setting and a layout type.
WORD PageChangeMode(DWORD mapped, WORD booklet, WORD layoutType);

// The rotation record used when the descriptor gives none or the model does not answer.
ROTATIONREC DefaultRotationRec();

// Fills a rotation record from a rule: kind 1 (and any kind other than 1, 2 and 3, which is stored
// as 2) takes every field, kind 2 the third flip, the mode and the angles; kind 3 gives the default
// record at the end of the document and only the kind before it. Fields a kind does not take are
// 0; a field outside its allowed values takes its default.
void SetRotationRec(const ROTATIONRULE* rule, ROTATIONREC* rec, BOOL atEnd);

}  // namespace velq::finishing
