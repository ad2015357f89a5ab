// The UI side's model callback of the job-finishing road (the block's pfnModelJobFinishCallBack):
// what the printer interface DLL's own events ask of the model.
#pragma once

#include "model/mcb.h"
#include "platform/base/types.h"

namespace velq::printui {

// Code 1 (the instruction page) comes with the instruction page's order and answers 0 until
// then; code 21 (the player's page mark) and every other code answer 0.
BOOL ModelJobFinishCallBack(_MCB* mcb, void* pdev, _CDEVMODE* dm, void* hdc, INT code, void* data);

}  // namespace velq::printui
